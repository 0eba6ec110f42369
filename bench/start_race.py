"""Start-up race: exec to first presented frame of the real program against its
peers, in interleaved rounds on one X server, with a per-stage breakdown of
each SDL program's start.

Peers:
  bare      reference_loop first-window: SDL_Init, a shown 640 x 480 SDL window
            with the show's GL requests, a context, one clear and present
  scene     reference_loop scene-window: the same window with the show's
            first frame (ResizeScene, InitScene, DrawScene): the show without
            its shell and window-system layer, for scale
  glxgears  Mesa's demo (mesa-utils), as it starts by default
  xlib      xlib_first: the same one cleared frame straight over Xlib and GLX,
            the floor

Every program presents through the swap counter (SDL_OPENGL_LIBRARY for the SDL
programs, LD_PRELOAD for glxgears, which links libGL itself), and the SDL
programs carry the stage shim (LD_PRELOAD), which notes when each stage ends.
The time of a run is from just before exec to the first present.

Servers: Xvfb at 640 x 480 x 24 (one mode, nothing to switch), and Xorg with
the dummy driver at 1024 x 768 with a 640 x 480 mode, where the show and the
bare window switch the mode at start and back at exit.
"""
import os
import shutil
import statistics
import sys
import tempfile

import show_driver as sd

SWAP_COUNTER = "libtembrolis_swap_counter.so"
STAGE_SHIM = "libtembrolis_start_stages.so"
# The screen's physical size on the tests' real desktop (sd.DESKTOP_CONFIG),
# put back after every run: each mode switch and restore shrinks it, and at
# 0 mm SDL's next switch only half happens.
XORG_SCREEN_MM = "270x203"
XORG_DESKTOP = "%dx%d" % sd.DESKTOP_SIZE

# The stages the shim reports, in the order they end.
STAGES = ["main", "sdl-init", "window", "context", "show", "pictures", "textures",
          "first-frame", "first-present"]

# (name, command, an SDL program of ours rather than one that links libGL itself)
PEERS = [
    ("real", ["tembrolis"], True),
    ("bare", ["reference_loop", "first-window"], True),
    ("scene", ["reference_loop", "scene-window"], True),
    ("glxgears", ["glxgears"], False),
    ("xlib", ["xlib_first"], False),
]


class RaceServer:
    """Xvfb of one mode, or Xorg with the dummy driver and real mode switches."""

    def __init__(self, kind):
        self.kind = kind
        self.log = None
        if kind == "xvfb":
            self.server = sd.start_xvfb(640, 480, 24)
        else:
            self.log = tempfile.mktemp(prefix="tembrolis-xorg-", suffix=".log")
            self.server = sd.start_xorg(sd.DESKTOP_CONFIG, self.log)
        self.display = self.server.display

    def reset_after_run(self):
        """Gives the Xorg desktop its mode and physical size back; True when the
        mode was already back (the program restored it)."""
        if self.kind != "xorg":
            return True
        restored = self.current_mode() == XORG_DESKTOP
        if not restored:
            sd.x_tool(self.display, ["xrandr", "-s", XORG_DESKTOP], check=False)
        sd.x_tool(self.display, ["xrandr", "--fbmm", XORG_SCREEN_MM], check=False)
        return restored

    def current_mode(self):
        listing = sd.x_tool(self.display, ["xrandr"], check=False).stdout
        for line in listing.splitlines():
            if " current " in line:
                size = line.split(" current ")[1].split(",")[0]
                return size.replace(" ", "")
        return ""

    def close(self):
        self.server.stop()
        if self.log:
            for path in (self.log, self.log + ".old"):
                if os.path.exists(path):
                    os.unlink(path)


def read_stages(path):
    """The shim's file: {stage: CLOCK_MONOTONIC ns} and {call: (count, ns inside)}."""
    stamps = {}
    calls = {}
    try:
        with open(path) as log:
            for line in log:
                fields = line.split()
                if fields[0].startswith("call:"):
                    calls[fields[0][5:]] = (int(fields[1]), int(fields[2]))
                else:
                    stamps[fields[0]] = int(fields[1])
    except FileNotFoundError:
        pass
    return stamps, calls


def stage_durations(before_exec, stamps):
    """Milliseconds spent in each stage the program reached, each from the end of
    the stage before it (the first from just before exec)."""
    durations = {}
    previous = before_exec
    for name in STAGES:
        if name in stamps:
            durations[name] = (stamps[name] - previous) / 1e6
            previous = stamps[name]
    return durations


def run_once(runner, command, sdl_program):
    """(ms from just before exec to the first present, stage durations)."""
    stage_log = tempfile.mktemp(prefix="tembrolis-stages-")
    if sdl_program:
        extra = {"LD_PRELOAD": os.path.join(runner.bin_dir, STAGE_SHIM),
                 "TEMBROLIS_STAGE_LOG": stage_log}
        path = os.path.join(runner.bin_dir, command[0])
    else:
        extra = {"LD_PRELOAD": os.path.join(runner.bin_dir, SWAP_COUNTER)}
        path = os.path.join(runner.bin_dir, command[0])
        if not os.path.exists(path):
            path = shutil.which(command[0])

    def stages_written():
        # The shim writes its stamps right after the first present returns.
        return not sdl_program or "first-present" in read_stages(stage_log)[0]

    before, first = runner.first_present_ns([path] + command[1:], extra, stages_written)
    stamps, calls = read_stages(stage_log)
    if os.path.exists(stage_log):
        os.unlink(stage_log)
    durations = stage_durations(before, stamps)
    for call, (count, ns) in calls.items():
        durations["call " + call] = ns / 1e6
        durations["calls " + call] = count
    return (first - before) / 1e6, durations


def bench_start(runner_class, bin_dir, threads, rounds, server_kind, before=None):
    """Runs every peer once per round on one server of `server_kind`, the order
    turned each round; `before`, the path of another build of the show, races
    as one more peer. Returns {peer: [ms]}, {peer: {stage: [ms]}} and the
    median of the per-round ratios of the real program to each peer."""
    peers = PEERS + ([("before", [os.path.abspath(before)], True)] if before else [])
    times = {name: [] for name, _, _ in peers}
    stages = {name: {} for name, _, _ in peers}
    unrestored = 0
    server = RaceServer(server_kind)
    runner = None
    try:
        runner = runner_class(bin_dir, server.display, threads)
        server.reset_after_run()
        for round_index in range(rounds):
            turn = round_index % len(peers)
            order = peers[turn:] + peers[:turn]
            for name, command, sdl_program in order:
                total, durations = run_once(runner, command, sdl_program)
                if not server.reset_after_run():
                    unrestored += 1
                times[name].append(total)
                for stage, value in durations.items():
                    stages[name].setdefault(stage, []).append(value)
            print(f"  start on {server_kind} round {round_index + 1}: " +
                  "  ".join(f"{name} {times[name][-1]:6.1f}" for name, _, _ in peers) + " ms",
                  file=sys.stderr)
    finally:
        if runner:
            runner.close()
        server.close()
    if unrestored:
        print(f"  warning: {unrestored} runs on {server_kind} left the desktop mode changed",
              file=sys.stderr)
    ratios = {name: statistics.median([real / other for real, other in
                                       zip(times["real"], times[name])])
              for name, _, _ in peers if name != "real"}
    return times, stages, ratios
