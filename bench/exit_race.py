"""Exit race: Esc to the process gone, the show fullscreen against the show
with --window, in interleaved rounds on one X server.

Each run starts the show, waits until it has presented a few frames, puts Esc
down through XTEST and times from there to the process's end (its exit status
collected). On Xvfb fullscreen switches nothing; on Xorg's dummy driver the
fullscreen show switches to 640 x 480, and its exit puts the desktop's mode
back before the process ends, so that is inside the time.
"""
import os
import statistics
import subprocess
import sys
import time

import show_driver as sd

# (name, the show's arguments)
PEERS = [
    ("fullscreen", []),
    ("window", ["--window"]),
]
# Presents before Esc: the show is in its loop, past every step of its start.
FRAMES_BEFORE_ESC = 30


def run_once(runner, arguments, frames_seen, wait_for_frames):
    """Milliseconds from Esc put down to the show's process collected."""
    process = runner.start(["tembrolis"] + arguments)
    try:
        if not wait_for_frames(runner.log, FRAMES_BEFORE_ESC, process):
            raise RuntimeError("the show presented no frames before Esc")
        display = runner.env["DISPLAY"]
        sd.focus(display, sd.find_show_window(display, process, drawing=frames_seen))
        started = time.monotonic_ns()
        sd.key_down(display, "Escape")
        process.wait(timeout=sd.PATIENCE_S)
        ended = time.monotonic_ns()
    finally:
        sd.key_up(runner.env["DISPLAY"], "Escape")
        if process.poll() is None:
            process.kill()
            process.wait()
    return (ended - started) / 1e6


def bench_exit(runner_class, bin_dir, threads, rounds, server, read_log, wait_for_frames):
    """Runs both peers once per round on `server` (a start_race.RaceServer),
    the order turned each round. Returns {peer: [ms]} and the median of the
    per-round ratios fullscreen / window."""
    times = {name: [] for name, _ in PEERS}
    runner = runner_class(bin_dir, server.display, threads)
    try:
        server.reset_after_run()
        for round_index in range(rounds):
            order = PEERS if round_index % 2 == 0 else PEERS[::-1]
            for name, arguments in order:
                times[name].append(run_once(runner, arguments,
                                            lambda: read_log(runner.log)[0] > 0,
                                            wait_for_frames))
                if not server.reset_after_run():
                    print(f"  warning: the {name} exit left the desktop mode changed",
                          file=sys.stderr)
            print(f"  exit on {server.kind} round {round_index + 1}: " +
                  "  ".join(f"{name} {times[name][-1]:6.1f}" for name, _ in PEERS) + " ms",
                  file=sys.stderr)
    finally:
        runner.close()
    ratio = statistics.median([full / window for full, window in
                               zip(times["fullscreen"], times["window"])])
    return times, ratio
