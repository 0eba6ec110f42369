#!/usr/bin/env python3
"""Runs every benchmark of the show and prints one table.

Frame loop and start-up run the real program and the bench's reference loops
side by side (A B A B ..., medians of the ratios) under Xvfb at 640 x 480 x 24,
each presenting through the swap-counting GL stand-in. The instructions per
frame come from callgrind; the decoding race and its peak memory from
decode_bench.

Usage: run_all.py BIN_DIR [--pairs N] [--rounds N] [--slices N] [--seconds S]
                  [--threads N] [--cores N|LIST] [--only PART[,PART]] [--smoke]
PART is one of: frames, frames2 (the frame race on two cores), start,
instructions, decode (at 1024, 4096 and the largest side accepted), pacing
(--fps 60 against the reference loop paced alike, beside the unpaced show and
a bare sleep loop), web (the web build's site in headless Chromium against a
plain WebGL fountain and the least program built alike, run by web_bench.py
under Debian's Python; --site names the site), saver (CPU seconds a minute as
a screen saver, --root, against xscreensaver's gears at its defaults); and poll (not in
the default run), which prices SDL's event check per frame. --smoke runs every
part once at the least size and checks only that each gave its rows (the test
command runs it).
The table comes after the machine it ran on (CPU, kernel, versions, load).
Like every user of the show driver, it runs with tools/ on PYTHONPATH
(PYTHONPATH=tools bench/run_all.py ... from the top of the tree).
"""
import argparse
import json
import os
import re
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

# The X driving (servers, windows, key presses) is the show driver's.
import show_driver as sd

import exit_race
import machine
import start_race

SHIM = "libtembrolis_swap_counter.so"


# ---------------------------------------------------------------- helpers


def read_log(path):
    """(frames, first present ns, latest present ns) from the stand-in's file."""
    try:
        with open(path, "rb") as log:
            data = log.read(24)
    except FileNotFoundError:
        return (0, 0, 0)
    if len(data) < 24:
        return (0, 0, 0)
    return struct.unpack("<Qqq", data)


def wait_for_frames(path, count, process, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if read_log(path)[0] >= count:
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.002)
    return False


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def press_space(env):
    """One press of Space, held for a while: the show acts on a key only when an
    idle pass sees it down, and under callgrind passes are far apart."""
    display = env["DISPLAY"]
    sd.focus(display, sd.find_show_window(display))
    sd.key_down(display, "space")
    time.sleep(0.5)
    sd.key_up(display, "space")


class Runner:
    def __init__(self, bin_dir, display, threads):
        self.bin_dir = bin_dir
        self.log = tempfile.mktemp(prefix="tembrolis-swaps-")
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": display,
            "LP_NUM_THREADS": str(threads),
            "SDL_OPENGL_LIBRARY": os.path.join(bin_dir, SHIM),
            "TEMBROLIS_SWAP_LOG": self.log,
        })

    def close(self):
        if os.path.exists(self.log):
            os.unlink(self.log)

    def start(self, command):
        if os.path.exists(self.log):
            os.unlink(self.log)
        return subprocess.Popen([os.path.join(self.bin_dir, command[0])] + command[1:],
                                cwd=self.bin_dir, env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def frame_rate(self, command, space, warm, seconds):
        """Presented frames per second over `seconds`, after `warm` seconds."""
        process = self.start(command)
        try:
            if not wait_for_frames(self.log, 1, process):
                raise RuntimeError(f"{command} presented no frame")
            if space:
                press_space(self.env)
            time.sleep(warm)
            frames0, _, last0 = read_log(self.log)
            time.sleep(seconds)
            frames1, _, last1 = read_log(self.log)
        finally:
            stop(process)
        return (frames1 - frames0) / ((last1 - last0) / 1e9)

    def first_present_ns(self, command, extra_env, done):
        """Starts `command` (a full path) with `extra_env` added, waits for its
        first present and then for done() (bounded), and ends it. Returns
        (CLOCK_MONOTONIC just before exec, that of the first present)."""
        if os.path.exists(self.log):
            os.unlink(self.log)
        env = dict(self.env, **extra_env)
        before = time.monotonic_ns()
        process = subprocess.Popen(command, cwd=self.bin_dir, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for_frames(self.log, 1, process):
                raise RuntimeError(f"{command} presented no frame")
            first = read_log(self.log)[1]
            end = time.monotonic() + 5
            while not done() and time.monotonic() < end and process.poll() is None:
                time.sleep(0.002)
        finally:
            stop(process)
        return before, first


def median(values):
    return statistics.median(values) if values else float("nan")


# ---------------------------------------------------------------- parts


# How often in a row one turn of the frame race may present no frame before
# the race gives up on the pair: on a busy machine a program held back for a
# moment can miss a whole slice, and such a turn is measured again.
EMPTY_TURN_LIMIT = 5


class EmptyTurns(RuntimeError):
    pass


def race_in_turns(bin_dir, threads, first, second, space, slices, swap_servers):
    """Runs two programs at once, each on an X server of its own, but lets only
    one go at a time: the other is held with SIGSTOP, and they take turns in
    short slices (A B B A A B ...). Load from the rest of the machine hits both
    alike, so the ratio of neighbouring slices stays steady even when the
    absolute rates swing. A turn in which its side presented nothing is
    measured again, up to EMPTY_TURN_LIMIT times in a row. Returns the frame
    rates of each side's slices and the number of turns measured again."""
    servers = []
    runners = []
    processes = []
    slice_rates = [[], []]
    repeated = 0
    try:
        servers.append(sd.start_xvfb(640, 480, 24))
        servers.append(sd.start_xvfb(640, 480, 24))
        if swap_servers:
            servers.reverse()  # so that neither side always gets the first server started
        runners = [Runner(bin_dir, server.display, threads) for server in servers]
        processes.append(runners[0].start(first))
        processes.append(runners[1].start(second))
        for runner, process in zip(runners, processes):
            if not wait_for_frames(runner.log, 1, process):
                raise RuntimeError(f"{first if runner is runners[0] else second}: no frame")
        if space:
            press_space(runners[0].env)
        time.sleep(1.0)
        for process in processes:
            process.send_signal(signal.SIGSTOP)
        for turn in range(2 * slices):
            side = (turn // 2 + turn) % 2  # 0 1 1 0 0 1 1 0 ...
            for attempt in range(EMPTY_TURN_LIMIT + 1):
                processes[side].send_signal(signal.SIGCONT)
                time.sleep(0.1)  # let the pipeline fill again
                frames0 = read_log(runners[side].log)[0]
                start = time.monotonic()
                time.sleep(0.4)
                frames1 = read_log(runners[side].log)[0]
                elapsed = time.monotonic() - start
                processes[side].send_signal(signal.SIGSTOP)
                if frames1 > frames0:
                    break
                if processes[side].poll() is not None:
                    raise RuntimeError(f"{[first, second][side]} ended during the race")
                if attempt == EMPTY_TURN_LIMIT:
                    raise EmptyTurns(f"{[first, second][side]} presented no frame in "
                                     f"{EMPTY_TURN_LIMIT + 1} turns in a row")
                repeated += 1
            slice_rates[side].append((frames1 - frames0) / elapsed)
    finally:
        for process in processes:
            process.send_signal(signal.SIGCONT)
            stop(process)
        for server in servers:
            server.stop()
        for runner in runners:
            runner.close()
    return slice_rates, repeated


def bench_pairs(bin_dir, threads, rounds, slices, pairs):
    """For each (name, first, second, space) in `pairs`: `rounds` fresh pairs of
    processes racing in turns. The result per name is the median of all ratios
    of neighbouring slices, with the lowest and highest per-pair median and the
    number of empty turns measured again."""
    rates = {}
    ratios = {}
    for name, first, second, space in pairs:
        rates["real " + name] = []
        rates["ref " + name] = []
        all_ratios = []
        pair_medians = []
        repeated = 0
        for round_index in range(rounds):
            slice_rates, again = race_in_turns(bin_dir, threads, first, second, space, slices,
                                               round_index % 2 == 1)
            repeated += again
            rates["real " + name] += slice_rates[0]
            rates["ref " + name] += slice_rates[1]
            pair_ratios = [a / b for a, b in zip(slice_rates[0], slice_rates[1])]
            all_ratios += pair_ratios
            pair_medians.append(median(pair_ratios))
            print(f"  {name} round {round_index + 1}: {median(slice_rates[0]):7.1f} "
                  f"against {median(slice_rates[1]):7.1f}  ratio {pair_medians[-1]:.3f}"
                  + (f"  ({again} empty turns measured again)" if again else ""),
                  file=sys.stderr)
        ratios[name] = (median(all_ratios), min(pair_medians), max(pair_medians), repeated)
    return rates, ratios


def bench_frames(bin_dir, threads, rounds, slices):
    """The real program against the reference loop, fountain and cube."""
    return bench_pairs(bin_dir, threads, rounds, slices, [
        ("fountain", ["tembrolis"], ["reference_loop", "fountain"], False),
        ("cube", ["tembrolis"], ["reference_loop", "cube"], True),
    ])


def bench_poll(bin_dir, threads, rounds, slices):
    """What SDL's event check costs per frame: the reference loop with one
    SDL_PollEvent per frame (as the show's PeekMessageA does) against without."""
    return bench_pairs(bin_dir, threads, rounds, slices, [
        ("fountain+poll", ["reference_loop", "poll-fountain"], ["reference_loop", "fountain"],
         False),
    ])


def bench_clear(runner, rounds, seconds):
    """The bare clear+swap loop, for scale."""
    return [runner.frame_rate(["reference_loop", "clear"], False, warm=1.0, seconds=seconds)
            for _ in range(rounds)]


def own_instructions(out_file, own_object):
    """Self cost in Ir of every function of `own_object`, summed, and the top ones."""
    listing = subprocess.run(
        ["callgrind_annotate", "--inclusive=no", "--threshold=100", "--auto=no", out_file],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    total = 0
    top = []
    for line in listing.splitlines():
        match = re.match(r"^\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(\S.*?)\s+\[(.+)\]\s*$", line)
        if match and os.path.basename(match.group(3)) == own_object:
            cost = int(match.group(1).replace(",", ""))
            total += cost
            top.append((cost, match.group(2)))
    top.sort(reverse=True)
    return total, top[:6]


def bench_instructions_driver(bin_dir, frames):
    """Scene code per frame: DrawScene and what it calls, in our binary only."""
    results = {}
    for mode in ("fountain", "cube"):
        out_file = tempfile.mktemp(prefix=f"tembrolis-cg-{mode}-")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LP_NUM_THREADS="0")
        subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=DrawScene()",
                        f"--callgrind-out-file={out_file}",
                        os.path.join(bin_dir, "frame_driver"), mode, str(frames)],
                       cwd=bin_dir, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        total, top = own_instructions(out_file, "frame_driver")
        os.unlink(out_file)
        results[mode] = (total / frames, top)
    return results


def bench_instructions_program(runner, seconds):
    """The real program's own code per presented frame (main loop, layer, scene),
    in its steady state: callgrind starts counting only after the first frames."""
    results = {}
    for mode in ("fountain", "cube"):
        out_file = tempfile.mktemp(prefix=f"tembrolis-cg-real-{mode}-")
        if os.path.exists(runner.log):
            os.unlink(runner.log)
        process = subprocess.Popen(
            ["valgrind", "--tool=callgrind", "--instr-atstart=no",
             f"--callgrind-out-file={out_file}", os.path.join(runner.bin_dir, "tembrolis")],
            cwd=runner.bin_dir, env=runner.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for_frames(runner.log, 3, process, timeout=120):
                raise RuntimeError("the program presented no frame under callgrind")
            if mode == "cube":
                press_space(runner.env)
                wait_for_frames(runner.log, read_log(runner.log)[0] + 3, process, 60)
            subprocess.run(["callgrind_control", "--instr=on", str(process.pid)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            frames0 = read_log(runner.log)[0]
            time.sleep(seconds)
            subprocess.run(["callgrind_control", "--instr=off", str(process.pid)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            frames1 = read_log(runner.log)[0]
        finally:
            stop(process)
        total, top = own_instructions(out_file, "tembrolis")
        if mode == "cube" and any("DrawFountain" in function for _, function in top):
            print("  warning: Space did not reach the program; these are fountain frames",
                  file=sys.stderr)
        for leftover in [out_file] + [f for f in os.listdir(os.path.dirname(out_file))
                                      if f.startswith(os.path.basename(out_file))]:
            path = os.path.join(os.path.dirname(out_file), leftover)
            if os.path.exists(path):
                os.unlink(path)
        frames = max(frames1 - frames0, 1)
        results[mode] = (total / frames, frames, top)
    return results


# The goals of the races outside decoding: (sense, bound) per kind of measure.
GOALS = {
    "frame rate": (">=", 0.98),  # real / reference loop, per scene, also on two cores
    "start-up/glxgears": ("<=", 1.3),  # first frame, real / glxgears
    "start-up/bare": ("<=", 1.05),  # first frame, real / bare windowed SDL GL program
    "exit/window": ("<=", 1.5),  # Esc to the process gone, fullscreen / --window
    "instructions/frame": ("<=", 5000),  # our own code, the scene's and the program's
    "paced CPU/frame": ("<=", 1.05),  # CPU time per frame, --fps 60 / the reference paced alike
    "paced spread": ("<=", 1.1),  # p99 - p1 of frame intervals, --fps 60 / the reference alike
    "web weight": ("<=", 250),  # KB a first visit fetches (the offline copy), gzip-compressed
    "web first frame": ("<=", 1.2),  # navigation to first frame, the show / the least program
    "web fountain": (">=", 0.9),  # frames/s, the show / a plain page drawing it in one draw
    "saver CPU": ("<=", 1.0),  # CPU seconds a minute as a screen saver, the show / gears
}

# Kinds of the decoding race ("rle8real": random literal stretches and runs),
# and the most ours may take per kind as a share of the floor's time (the file
# read() once into a fresh buffer of the output's size).
DECODE_KINDS = ("24", "32", "8", "rle8", "rle8real")
# The largest square picture the loader accepts: its pixel cap is 2^25 pixels.
LARGEST_SIDE = 5792
FLOOR_GOALS = {"24": 1.0, "32": 1.0, "8": 1.3, "rle8": 2.0, "rle8real": 2.0}
SDL_GOAL = 2.5   # SDL_LoadBMP + blits into RGB24, and into RGBA32, over ours
STB_GOAL = 4.0   # stb_image over ours
PEAK_SLACK_KB = 1024  # over the output's size
# Transparent huge pages three ways: as the system has them (here ours asks for
# them with madvise, the peers' malloc does not), asked for by every loader's
# malloc too (glibc.malloc.hugetlb=1), and off for the process (prctl).
HUGE_PAGE_SETTINGS = (("system", {}, []),
                      ("all", {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"}, []),
                      ("off", {}, ["--no-huge-pages"]))


def decode_times(bin_dir, repetitions, env, flags, side):
    """Median ms per (loader, kind) of one interleaved run of decode_bench."""
    run = subprocess.run(
        [os.path.join(bin_dir, "decode_bench")] + flags +
        [f"--side={side}", "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"],
        env=env, stdout=subprocess.PIPE, check=True, text=True)
    times = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        # One repetition has no aggregates: its one figure is the median.
        if entry.get("aggregate_name") == "median" or (
                repetitions == 1 and entry.get("run_type") == "iteration"):
            loader, kind = entry["run_name"].split("/")
            times[(loader, kind)] = entry["real_time"]
    return times


def bench_decode(bin_dir, repetitions, side=4096):
    """Times per huge-page setting, and peak KiB per (loader, kind), on pictures
    of side x side pixels."""
    folder = os.path.join(bin_dir, "bench_pictures")
    env = dict(os.environ, TEMBROLIS_BENCH_PICTURES=folder)
    times = {}
    for setting, extra_env, flags in HUGE_PAGE_SETTINGS:
        times[setting] = decode_times(bin_dir, repetitions, dict(env, **extra_env), flags, side)
        print(f"  decode, huge pages {setting}: " +
              ", ".join(f"{loader}/{kind} {ms:.2f}" for (loader, kind), ms in
                        sorted(times[setting].items())), file=sys.stderr)
    peaks = {}
    peak_run = subprocess.run(
        [os.path.join(bin_dir, "decode_bench"), f"--side={side}", "--peak"], env=env,
        stdout=subprocess.PIPE, check=True, text=True)
    for line in peak_run.stdout.splitlines()[1:]:
        kind, loader, file_kb, output_kb, peak_kb = line.split()
        peaks[(loader, kind)] = (int(file_kb), int(output_kb), int(peak_kb))
    return times, peaks


def decode_rows(times, peaks, side):
    """The decoder's rows of the table for side x side pictures: each goal with
    its ratio in every huge-page setting (system · all · off), met only when
    met in all three."""
    settings = [setting for setting, _, _ in HUGE_PAGE_SETTINGS]
    label = " · ".join(settings)
    rows = []

    def ratio_row(measure, kind, top, bottom, goal, at_least):
        ratios = []
        for setting in settings:
            a, b = times[setting].get((top, kind)), times[setting].get((bottom, kind))
            if a and b:
                ratios.append(a / b)
        if len(ratios) != len(settings):
            return
        shown = " · ".join(f"{r:.2f}" for r in ratios)
        if goal is None:  # for scale only
            rows.append((f"decode {side}² {kind}: {measure} ({label})", shown, "", ""))
            return
        met = all(r >= goal if at_least else r <= goal for r in ratios)
        rows.append((f"decode {side}² {kind}: {measure} ({label})", shown,
                     f"{'>=' if at_least else '<='} {goal}x", verdict(met)))

    for kind in DECODE_KINDS:
        if ("ours", kind) not in times["system"]:
            continue
        ms = " · ".join(f"{times[s].get(('ours', kind), 0):.1f}/"
                        f"{times[s].get(('floor', kind), 0):.1f}/"
                        f"{times[s].get(('floor_reused', kind), 0):.1f}" for s in settings)
        rows.append((f"decode {side}² {kind}: ms ours/floor/floor reused ({label})", ms, "", ""))
        ratio_row("ours / floor", kind, "ours", "floor", FLOOR_GOALS[kind], False)
        ratio_row("ours / floor reused", kind, "ours", "floor_reused", None, False)
        ratio_row("SDL RGB24 / ours", kind, "sdl", "ours", SDL_GOAL, True)
        ratio_row("SDL RGBA32 / ours", kind, "sdl_rgba", "ours", SDL_GOAL, True)
        if ("stb", kind) in times["system"]:
            ratio_row("stb_image / ours", kind, "stb", "ours", STB_GOAL, True)
        else:
            rows.append((f"decode {side}² {kind}: stb_image / ours", "stb reads no RLE", "", ""))
        if ("ours", kind) in peaks:
            file_kb, output_kb, peak_kb = peaks[("ours", kind)]
            limit_kb = output_kb + PEAK_SLACK_KB
            others = ", ".join(f"{loader} {peaks[(loader, kind)][2]}"
                               for loader in ("floor", "sdl", "sdl_rgba", "sdl_convert", "stb")
                               if (loader, kind) in peaks)
            rows.append((f"decode {side}² {kind}: peak KiB (file {file_kb}, output {output_kb}), "
                         f"ours ({others})", f"{peak_kb}", f"<= {limit_kb}",
                         verdict(peak_kb <= limit_kb)))
    return rows


# ---------------------------------------------------------------- cores


def parse_cores(text):
    """The CPUs that `--cores` names: a count (the highest-numbered CPUs this
    process may use, away from the low numbers most jobs land on) or a list
    like 10-14 or 0,1."""
    allowed = sorted(os.sched_getaffinity(0))
    if text.isdigit():
        count = int(text)
        if not 0 < count <= len(allowed):
            raise SystemExit(f"--cores {text}: this process may use {len(allowed)} CPUs")
        return allowed[-count:]
    cores = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        cores += range(int(first), int(last or first) + 1)
    return cores


class PinnedTo:
    """Runs a block with this process (and so every program it starts) on
    `cores`, then puts the old set back."""

    def __init__(self, cores):
        self.cores = cores

    def __enter__(self):
        self.previous = os.sched_getaffinity(0)
        os.sched_setaffinity(0, self.cores)

    def __exit__(self, *_):
        os.sched_setaffinity(0, self.previous)


# ---------------------------------------------------------------- the table


def verdict(ok):
    return "met" if ok else "MISSED"


def goal_row(measure, result, goal, value):
    """A row of the table for a measure with a goal of GOALS."""
    sense, bound = GOALS[goal]
    met = value >= bound if sense == ">=" else value <= bound
    return (measure, result, f"{sense} {bound}", verdict(met))


def frames_rows(run):
    """The frame race, fountain and cube, and the bare clear+swap loop."""
    rows = []
    rates, ratios = bench_frames(run.bin_dir, run.threads, run.sizes["pairs"],
                                 run.sizes["slices"])
    rates["clear+swap"] = bench_clear(run.runner, run.sizes["rounds"], run.sizes["seconds"])
    for name, values in rates.items():
        rows.append((f"frames/s {name} (median of {len(values)})", f"{median(values):.0f}",
                     "", ""))
    for mode, (ratio, lowest, highest, repeated) in ratios.items():
        rows.append(goal_row(f"frame rate real/ref, {mode} (rounds {lowest:.3f}-{highest:.3f}, "
                             f"{repeated} empty turns again)", f"{ratio:.3f}", "frame rate", ratio))
    return rows


def frames2_rows(run):
    """The same race on two cores with two llvmpipe threads, as on a small
    machine (taskset -c 0,1, LP_NUM_THREADS=2)."""
    two = run.cores[:2]
    with PinnedTo(two):
        _, ratios = bench_frames(run.bin_dir, 2, run.sizes["pairs"], run.sizes["slices"])
    return [goal_row(f"frame rate real/ref, {mode}, CPUs {two[0]},{two[1]} "
                     f"(rounds {lowest:.3f}-{highest:.3f}, {repeated} empty turns again)",
                     f"{ratio:.3f}", "frame rate", ratio)
            for mode, (ratio, lowest, highest, repeated) in ratios.items()]


def poll_rows(run):
    _, ratios = bench_poll(run.bin_dir, run.threads, run.sizes["pairs"], run.sizes["slices"])
    return [(f"frame rate ref {name} / ref (rounds {lowest:.3f}-{highest:.3f}, "
             f"{repeated} empty turns again)", f"{ratio:.3f}", "", "")
            for name, (ratio, lowest, highest, repeated) in ratios.items()]


def start_rows(run):
    """The start-up race on Xvfb, and on Xorg's dummy driver where it is."""
    rows = []
    servers = ["xvfb"] + (["xorg"] if sd.xorg_available() else [])
    if "xorg" not in servers:
        rows.append(("start-up on Xorg dummy: Xorg, its dummy driver or xrandr missing",
                     "-", "", "MISSED"))
    before = run.args.before
    for kind in servers:
        rounds = run.sizes["start rounds"]
        times, stages, ratios = start_race.bench_start(Runner, run.bin_dir, run.threads,
                                                       rounds, kind, before)
        name = {"xvfb": "Xvfb", "xorg": "Xorg dummy, mode switch"}[kind]
        for peer in times:
            rows.append((f"first frame on {name}, {peer} (ms, median)",
                         f"{median(times[peer]):.1f}", "", ""))
        shown = [peer for peer in ("real", "before", "scene", "bare") if peer in stages]
        for stage in start_race.STAGES:
            if stage in stages["real"]:
                rows.append((f"  stage {stage} on {name}, ms: {' / '.join(shown)}",
                             " / ".join(f"{median(stages[peer][stage]):.1f}"
                                        if stage in stages[peer] else "-" for peer in shown),
                             "", ""))
        # Time inside the calls that only some programs make (median ms, and
        # how many calls), from the first stage to the first present.
        for call in sorted(key[5:] for key in stages["real"] if key.startswith("call ")):
            rows.append((f"  inside {call} on {name}, ms (calls): {' / '.join(shown)}",
                         " / ".join(f"{median(stages[peer]['call ' + call]):.2f} "
                                    f"({median(stages[peer]['calls ' + call]):.0f})"
                                    if "call " + call in stages[peer] else "-"
                                    for peer in shown), "", ""))
        for peer in ("glxgears", "bare"):
            rows.append(goal_row(f"start-up real/{peer} on {name}", f"{ratios[peer]:.3f}",
                                 "start-up/" + peer, ratios[peer]))
        for peer, what in (("scene", "the scene without the shell"), ("xlib", "the floor")):
            rows.append((f"start-up real/{peer} ({what}) on {name}", f"{ratios[peer]:.3f}",
                         "", ""))
        if before:
            rows.append((f"start-up real/before on {name}", f"{ratios['before']:.3f}", "", ""))
            for peer in ("glxgears", "bare"):
                ratio = median([b / p for b, p in zip(times["before"], times[peer])])
                rows.append((f"start-up before/{peer} on {name}", f"{ratio:.3f}", "", ""))
        rows.extend(exit_rows(run, kind, name))
    return rows


def exit_rows(run, kind, name):
    """The exit race on the start part's server kind: Esc to the process gone."""
    server = start_race.RaceServer(kind)
    try:
        times, ratio = exit_race.bench_exit(Runner, run.bin_dir, run.threads,
                                            run.sizes["start rounds"], server, read_log,
                                            wait_for_frames)
    finally:
        server.close()
    rows = [(f"exit on {name}, {peer}: Esc to process gone (ms, median)",
             f"{median(times[peer]):.1f}", "", "") for peer in times]
    rows.append(goal_row(f"exit fullscreen/window on {name}", f"{ratio:.3f}", "exit/window",
                         ratio))
    return rows


def instructions_rows(run):
    """Instructions per frame of the scene alone and of the whole program."""
    rows = []
    scene = bench_instructions_driver(run.bin_dir, run.sizes["scene frames"])
    for mode, (per_frame, _) in scene.items():
        rows.append(goal_row(f"scene instructions/frame, {mode}", f"{per_frame:.0f}",
                             "instructions/frame", per_frame))
    program = bench_instructions_program(run.runner, run.sizes["program seconds"])
    for mode, (per_frame, frames, top) in program.items():
        rows.append(goal_row(f"program instructions/frame, {mode} ({frames} frames)",
                             f"{per_frame:.0f}", "instructions/frame", per_frame))
        for cost, function in top:
            print(f"  {mode}: {cost / frames:9.0f} Ir/frame  {function}", file=sys.stderr)
    return rows


# --fps: the rate the pacing part asks for.
PACED_FPS = 60


def cpu_seconds(pid):
    """User and system time of a process (all its threads) so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def spread_ns(times):
    """p99 - p1 of the intervals between neighbouring moments (nanoseconds)."""
    intervals = sorted(b - a for a, b in zip(times, times[1:]))
    if len(intervals) < 2:
        return float("nan")

    def at(share):
        return intervals[min(len(intervals) - 1, int(share * len(intervals)))]
    return at(0.99) - at(0.01)


def paced_run(runner, command, seconds):
    """One run of a program (the show or a reference) for `seconds` after a second of warm-up: its
    presents as the stand-in recorded them, (asked, done, process CPU)
    nanoseconds each, in order, and (first, last) present moments of the
    measured stretch."""
    times_path = runner.log + ".times"
    runner.env["TEMBROLIS_SWAP_TIMES"] = times_path
    process = runner.start(command)
    try:
        if not wait_for_frames(runner.log, 1, process):
            raise RuntimeError("%s presented no frame" % " ".join(command))
        time.sleep(1.0)
        _, _, last0 = read_log(runner.log)
        time.sleep(seconds)
        _, _, last1 = read_log(runner.log)
    finally:
        stop(process)
        del runner.env["TEMBROLIS_SWAP_TIMES"]
    with open(times_path, "rb") as log:
        data = log.read()
    os.unlink(times_path)
    record = struct.calcsize("<qqq")
    presents = list(struct.iter_unpack("<qqq", data[:len(data) // record * record]))
    return presents, (last0, last1)


def paced_pair(run, unpaced_command, paced_command):
    """One round of a command unpaced and paced: the paced run's stretch of
    frames after its warm-up, and the unpaced run's presents of the very same
    frames (a step per frame: both drew the same pictures in them, so the
    CPU time of equal work is compared)."""
    unpaced, _ = paced_run(run.runner, unpaced_command, run.sizes["seconds"])
    paced, (first, last) = paced_run(run.runner, paced_command, run.sizes["seconds"])
    frames = [index for index, present in enumerate(paced) if first <= present[1] <= last]
    begin, end = frames[0], frames[-1] + 1
    if len(unpaced) < end:
        raise RuntimeError("%s drew %d frames, fewer than the %d of %s" %
                           (" ".join(unpaced_command), len(unpaced), end, " ".join(paced_command)))
    return unpaced[begin:end], paced[begin:end]


def cpu_per_frame(presents):
    """CPU time of the process (ns) per frame over a stretch of presents."""
    return (presents[-1][2] - presents[0][2]) / (len(presents) - 1)


def pacing_rows(run):
    """--fps 60 against the same-GL reference loop paced alike (its frames
    drawn, handed over, slept to the tick and presented as the show's are):
    CPU time per frame and the spread of the frame intervals (a frame's moment
    being when its present is done). Beside them, with no goal, the show
    against itself unpaced over the same frames, and both paced loops against
    a bare clock_nanosleep(TIMER_ABSTIME) loop at 60 Hz that presents
    nothing: peers that do other work. Rounds taken in turns; medians."""
    rates, cpu_ratios, spreads, asked_spreads, bare_spreads = [], [], [], [], []
    reference_ratios, reference_spreads, peer_cpu_ratios = [], [], []
    fps = str(PACED_FPS)
    for _ in range(run.sizes["rounds"]):
        unpaced, paced = paced_pair(run, ["tembrolis"], ["tembrolis", "--fps", fps])
        reference_unpaced, reference_paced = paced_pair(
            run, ["reference_loop", "poll-fountain"], ["reference_loop", "paced-fountain", fps])
        bare = subprocess.run([os.path.join(run.bin_dir, "sleep_loop"), fps,
                               str(run.sizes["seconds"])], capture_output=True, text=True,
                              check=True)
        rates.append((len(paced) - 1) / ((paced[-1][1] - paced[0][1]) / 1e9))
        cpu_ratios.append(cpu_per_frame(paced) / cpu_per_frame(unpaced))
        peer_cpu_ratios.append(cpu_per_frame(paced) / cpu_per_frame(reference_paced))
        spreads.append(spread_ns([done for _, done, _ in paced]))
        asked_spreads.append(spread_ns([asked for asked, _, _ in paced]))
        bare_spreads.append(spread_ns([int(line) for line in bare.stdout.split()]))
        reference_ratios.append(cpu_per_frame(reference_paced) / cpu_per_frame(reference_unpaced))
        reference_spreads.append(spread_ns([done for _, done, _ in reference_paced]))
        print(f"  pacing round: CPU/frame paced {cpu_per_frame(paced) / 1e6:.3f} ms, reference "
              f"paced {cpu_per_frame(reference_paced) / 1e6:.3f} ms (ratio "
              f"{peer_cpu_ratios[-1]:.3f}), unpaced {cpu_per_frame(unpaced) / 1e6:.3f} ms; "
              f"spread us: done {spreads[-1] / 1e3:.0f}, asked {asked_spreads[-1] / 1e3:.0f}, "
              f"reference {reference_spreads[-1] / 1e3:.0f}, bare {bare_spreads[-1] / 1e3:.0f}",
              file=sys.stderr)
    peer_spread_ratios = [a / b for a, b in zip(spreads, reference_spreads)]
    ratios = [a / b for a, b in zip(spreads, bare_spreads)]
    reference_spread_ratios = [a / b for a, b in zip(reference_spreads, bare_spreads)]
    return [
        (f"frames/s with --fps {fps} (median of {len(rates)})", f"{median(rates):.2f}", "", ""),
        goal_row(f"CPU time/frame --fps {fps} / reference loop paced alike (rounds "
                 f"{min(peer_cpu_ratios):.3f}-{max(peer_cpu_ratios):.3f})",
                 f"{median(peer_cpu_ratios):.3f}", "paced CPU/frame", median(peer_cpu_ratios)),
        (f"  CPU time/frame --fps {fps} / unpaced, same frames (rounds "
         f"{min(cpu_ratios):.3f}-{max(cpu_ratios):.3f})", f"{median(cpu_ratios):.3f}", "", ""),
        (f"  the same for the reference loop (rounds "
         f"{min(reference_ratios):.3f}-{max(reference_ratios):.3f})",
         f"{median(reference_ratios):.3f}", "", ""),
        (f"frame interval p99-p1, --fps {fps} / reference paced / bare sleep loop (us)",
         f"{median(spreads) / 1e3:.0f} / {median(reference_spreads) / 1e3:.0f} / "
         f"{median(bare_spreads) / 1e3:.0f}", "", ""),
        (f"  the same when the presents were asked for (us)",
         f"{median(asked_spreads) / 1e3:.0f}", "", ""),
        goal_row(f"spread --fps {fps} / reference loop paced alike (rounds "
                 f"{min(peer_spread_ratios):.2f}-{max(peer_spread_ratios):.2f})",
                 f"{median(peer_spread_ratios):.2f}", "paced spread",
                 median(peer_spread_ratios)),
        (f"  spread --fps {fps} / bare sleep loop (rounds {min(ratios):.2f}-"
         f"{max(ratios):.2f}); the reference loop's {median(reference_spread_ratios):.2f}",
         f"{median(ratios):.2f}", "", ""),
    ]


# xscreensaver's own GL saver, the saver part's peer, run at its defaults.
GEARS = "/usr/libexec/xscreensaver/gears"


def saver_cpu_per_minute(run, command):
    """CPU seconds a minute of a saver drawing into the shared server's root
    window, measured over `seconds` after a second of warm-up, without the
    swap-counting stand-in (gears draws through GLX itself)."""
    env = dict(run.runner.env)
    for name in ("SDL_OPENGL_LIBRARY", "TEMBROLIS_SWAP_LOG"):
        env.pop(name, None)
    process = subprocess.Popen(command, cwd=run.bin_dir, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        if process.poll() is not None:
            raise RuntimeError("%s ended at once" % " ".join(command))
        before = cpu_seconds(process.pid)
        time.sleep(run.sizes["seconds"])
        used = cpu_seconds(process.pid) - before
    finally:
        stop(process)
    return used * 60 / run.sizes["seconds"]


def saver_rows(run):
    """The show as a screen saver (--root: frames paced to the display, here
    60 a second since Xvfb cannot wait for a retrace) against xscreensaver's
    gears at its defaults, both on the root window; rounds in turns, medians."""
    if not os.path.exists(GEARS):
        return [("saver: no %s (xscreensaver-gl)" % GEARS, "-", "", "MISSED")]
    ours, theirs = [], []
    for _ in range(run.sizes["rounds"]):
        ours.append(saver_cpu_per_minute(run, [os.path.join(run.bin_dir, "tembrolis"), "--root"]))
        theirs.append(saver_cpu_per_minute(run, [GEARS, "--root"]))
        print(f"  saver round: CPU s/min tembrolis --root {ours[-1]:.2f}, gears --root "
              f"{theirs[-1]:.2f}", file=sys.stderr)
    ratios = [a / b for a, b in zip(ours, theirs)]
    return [
        ("saver: CPU seconds a minute, tembrolis --root / gears --root (medians)",
         f"{median(ours):.2f} / {median(theirs):.2f}", "", ""),
        goal_row(f"saver: CPU time, tembrolis --root / gears --root (rounds "
                 f"{min(ratios):.2f}-{max(ratios):.2f})", f"{median(ratios):.2f}", "saver CPU",
                 median(ratios)),
    ]


def web_rows(run):
    """The web build: its weight; the fountain's frame rate in Chromium's
    software WebGL against a plain WebGL page drawing it in one batched draw,
    at the show's canvas and a phone's size (the cube's rate, with no peer, is
    a figure to watch); the first frame against the least program built as
    the show is, warm and cold, with an empty WebGL page as the floor."""
    site = os.path.abspath(run.args.site)
    if not os.path.exists(os.path.join(site, "tembrolis.wasm")):
        return [(f"web: no site in {site} (scripts/web.sh --build)", "-", "", "MISSED")]
    web_bench = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_bench.py")
    measured = json.loads(subprocess.run(
        ["/usr/bin/python3", web_bench, site, "--rounds", str(run.sizes["rounds"]),
         "--seconds", str(run.sizes["seconds"])], stdout=subprocess.PIPE, check=True,
        text=True).stdout)
    rows = [goal_row("web: page weight, the site kept offline, gzip-compressed (KB)",
                     f"{measured['weight_kb']:.0f}", "web weight", measured["weight_kb"])]
    for name, rates in measured["fps"].items():
        if name == "cube":
            rows.append(("web: frames/s cube in headless Chromium, frame limit off",
                         f"{rates:.0f}", "", ""))
            continue
        rows.append((f"web: frames/s {name}, show / plain WebGL page (one batched draw)",
                     f"{rates['show']:.0f} / {rates['plain']:.0f}", "", ""))
        rows.append(goal_row(f"web: {name} ({rates['size']}) frame rate, show / plain page",
                             f"{rates['show'] / rates['plain']:.3f}", "web fountain",
                             rates["show"] / rates["plain"]))
    for state, first in measured["first_frame_ms"].items():
        rows.append((f"web: first frame {state}, show / least program / empty page (ms, median)",
                     f"{first['show']:.0f} / {first['minimal']:.0f} / {first['empty']:.0f}",
                     "", ""))
        rows.append(goal_row(f"web: first frame {state}, show / least program built alike",
                             f"{first['ratio']:.3f}", "web first frame", first["ratio"]))
    return rows


def decode_part_rows(run):
    """The decoder at each side: 1024 (a 3 MiB picture, below the loader's
    large-block size), 4096 and the largest square the pixel cap accepts."""
    rows = []
    for side in run.sizes["decode sides"]:
        rows += decode_rows(*bench_decode(run.bin_dir, run.sizes["rounds"], side), side)
    return rows


# The parts of the bench in the order they run: name, the function that runs
# the part and returns its rows of the table, and whether it runs on the X
# server the parts share (run.runner).
PARTS = [
    ("frames", frames_rows, True),
    ("frames2", frames2_rows, False),
    ("poll", poll_rows, True),
    ("start", start_rows, False),
    ("instructions", instructions_rows, True),
    ("decode", decode_part_rows, False),
    ("pacing", pacing_rows, True),
    ("web", web_rows, False),
    ("saver", saver_rows, True),
]
DEFAULT_PARTS = "frames,frames2,start,instructions,decode,pacing,web,saver"


def run_sizes(args):
    """How much each part measures: from the options, or for --smoke the least
    that still runs every step of every part once (nothing it measures then
    means anything)."""
    if args.smoke:
        return {"pairs": 1, "slices": 2, "rounds": 2, "seconds": 0.5, "start rounds": 2,
                "scene frames": 10, "program seconds": 1.0, "decode sides": (64,)}
    return {"pairs": args.pairs, "slices": args.slices, "rounds": args.rounds,
            "seconds": args.seconds, "start rounds": 3 * args.rounds, "scene frames": 300,
            "program seconds": 20.0,
            "decode sides": (1024, 4096, LARGEST_SIDE)}


class Run:
    """What every part gets: the options, how much to measure, the CPUs, and
    the shared X server with its runner once a part that needs it has started
    them."""

    def __init__(self, args, bin_dir, cores, threads):
        self.args = args
        self.sizes = run_sizes(args)
        self.bin_dir = bin_dir
        self.cores = cores
        self.threads = threads
        self.server = None
        self.runner = None

    def start_server(self):
        self.server = sd.start_xvfb(640, 480, 24)
        self.runner = Runner(self.bin_dir, self.server.display, self.threads)

    def close(self):
        if self.runner:
            self.runner.close()
            self.runner = None
        if self.server:
            self.server.stop()
            self.server = None


# The table stays readable on a screen: a measure longer than MEASURE_WIDTH,
# or a result longer than RESULT_WIDTH, takes a line of its own above its
# figures.
MEASURE_WIDTH = 56
RESULT_WIDTH = 20


def print_table(rows):
    if not rows:
        print("no rows: the parts asked for measured nothing")
        return
    width = min(max(len(row[0]) for row in rows), MEASURE_WIDTH)
    result_width = min(max(len(row[1]) for row in rows), RESULT_WIDTH)
    print(f"{'measure':{width}s}  {'result':>{result_width}s}  {'goal':9s}  verdict")
    for measure, result, goal, mark in rows:
        if len(result) > result_width:
            print(measure)
            print(f"    {result}  {goal:9s}  {mark}".rstrip())
            continue
        if len(measure) > width:
            print(measure)
            measure = ""
        print(f"{measure:{width}s}  {result:>{result_width}s}  {goal:9s}  {mark}".rstrip())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--slices", type=int, default=10)
    parser.add_argument("--pairs", type=int, default=16,
                        help="fresh process pairs per frame race (the ratios' spread needs many)")
    parser.add_argument("--threads", type=int, default=None,
                        help="llvmpipe threads (LP_NUM_THREADS); default 4, or the core "
                             "count when --cores gives fewer")
    parser.add_argument("--cores", default=None,
                        help="run everything on these CPUs: a count N (the N highest-numbered "
                             "ones) or a list such as 10-14")
    parser.add_argument("--before", default=None,
                        help="another build of the show (its binary, beside the pictures of "
                             "this one) to race in the start-up rounds, for before and after")
    parser.add_argument("--site", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                       "..", "build", "web", "site"),
                        help="the web build's site, for the web part (default build/web/site)")
    parser.add_argument("--only", default=None,
                        help="the parts to run, of " + ", ".join(name for name, _, _ in PARTS))
    parser.add_argument("--smoke", action="store_true",
                        help="run every part once at the least size (2 rounds, 1 pair, short "
                             "slices) and fail only when a part breaks or gives no rows; for "
                             "the test command, never for figures")
    args = parser.parse_args()
    every_part = ",".join(name for name, _, _ in PARTS)
    asked = (args.only or (every_part if args.smoke else DEFAULT_PARTS)).split(",")
    unknown = [name for name in asked if name not in [part[0] for part in PARTS]]
    if unknown:
        parser.error("no part named " + ", ".join(unknown))
    chosen = [part for part in PARTS if part[0] in asked]
    if args.smoke:
        # Google Benchmark takes its flags' defaults from the environment: one
        # short run of each case is all a smoke run needs.
        os.environ["BENCHMARK_MIN_TIME"] = "0.01"
    bin_dir = os.path.abspath(args.bin_dir)
    cores = parse_cores(args.cores) if args.cores else sorted(os.sched_getaffinity(0))
    if args.cores:
        os.sched_setaffinity(0, cores)
    threads = args.threads
    if threads is None:
        threads = int(os.environ.get("LP_NUM_THREADS", min(4, len(cores))))
    print(f"== on CPUs {','.join(map(str, cores))}, LP_NUM_THREADS={threads}", file=sys.stderr)

    rows = []  # (measure, result, goal, verdict)
    broken = []  # parts that failed or gave no rows
    bench_machine = machine.Machine(cores, threads)
    run = Run(args, bin_dir, cores, threads)
    try:
        for index, (name, rows_of, on_shared_server) in enumerate(chosen):
            started = time.monotonic()
            try:
                if on_shared_server and not run.server:
                    run.start_server()
                part_rows = rows_of(run)
            except Exception as error:  # noqa: BLE001 - a smoke run names every broken part
                if not args.smoke:
                    raise
                print(f"== part {name} failed: {error!r}", file=sys.stderr)
                part_rows = None
            if not part_rows:
                broken.append(name)
            rows += part_rows or []
            print(f"== part {name}: {len(part_rows or [])} rows in "
                  f"{time.monotonic() - started:.0f} s", file=sys.stderr)
            if not any(later[2] for later in chosen[index + 1:]):
                run.close()  # no part after this one needs it
    finally:
        run.close()
    machine.print_machine(bench_machine)
    print()
    print_table(rows)
    if broken:
        print(f"parts that measured nothing: {', '.join(broken)}")
        sys.exit(1)


if __name__ == "__main__":
    main()
