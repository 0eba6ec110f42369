"""The options: they change how the show opens and paces itself, nothing
else. --window, --desktop, --fps, --vsync, --geometry, --cube and
--switch-every; no display at all; the launcher's actions, which start the
installed show with an option."""

import os
import re
import shlex
import shutil
import subprocess
import time

import pytest
import show_driver as sd
from show_driver import check
from show_fixture import (GRAB_EVERY, GRAB_FRAMES, check_banner_centred, copy_default_pictures,
                          expect_no_question, expect_quiet, expect_windowed_show,
                          hold_escape_until_exit, install_stage, is_cube, write_flat_pictures)


def start_with_option(fx, option):
    fx.start(arguments=[option])


def run_option_window(fx, start):
    """--window on a screen without 640 x 480: no question, at once a window of
    640 x 480 outer size (frame included) with the banner in it; the cursor is
    left shown; Esc ends the show with 0 and the mode as it was."""
    write_flat_pictures(fx)
    fx.screen(1024, 768, 24, window_manager=True)
    start(fx, "--window")
    window = fx.window()
    expect_no_question(fx)
    expect_windowed_show(fx, window, "window")
    expect_no_question(fx)
    fx.quit_with_escape(window)
    expect_quiet(fx)


def run_option_desktop(fx, start):
    """--desktop on a 1024 x 768 screen without 640 x 480: no question and no
    mode change; a borderless window covers the whole screen with the cursor
    hidden, and the picture fills it: the banner is centred at the screen's
    own scale. Esc ends the show with 0."""
    write_flat_pictures(fx)
    width, height = 1024, 768
    fx.screen(width, height)
    start(fx, "--desktop")
    window = fx.window()
    expect_no_question(fx)
    check(sd.window_geometry(fx.display, window) == (0, 0, width, height),
          "the window is at %s, not over the whole screen" % (sd.window_geometry(fx.display,
                                                                                 window),))
    fx.expect_mode_unchanged()
    sd.focus(fx.display, window)
    cursor = fx.probe("cursor")
    check(cursor.startswith("hidden"), "the cursor is %s over the desktop window" % cursor)
    check_banner_centred(fx.settled_shot("desktop"), "over the whole screen")
    fx.quit_with_escape(window)
    expect_quiet(fx)


def test_option_window(fx):
    run_option_window(fx, start_with_option)


def test_option_desktop(fx):
    run_option_desktop(fx, start_with_option)


# Frames over which --fps is timed, after a few to settle in: about 6 s at 50
# frames a second, more than one line of --show-fps.
PACED_FRAMES = 300
PACED_RATE = 50

# Pacing never makes a show faster than asked (the measure's own error is
# well under a per cent); a loaded machine may make it slower, by a few per
# cent on two busy cores, though not by more than this.
PACED_RATE_RANGE = (0.9 * PACED_RATE, 1.02 * PACED_RATE)
FPS_LINE = r"^(\d+) frames in (\d+\.\d) seconds = (\d+\.\d{3}) FPS$"


def grabbed_frames(folder):
    names = sorted(n for n in os.listdir(folder) if n.endswith(".ppm"))
    frames = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as frame:
            frames.append(frame.read())
    return frames


def grab_run(fx, arguments, folder):
    """Runs the show until the grabber has kept its frames; ends it with Esc.
    Returns the frames, the rate of PACED_FRAMES frames and the show's stdout."""
    os.makedirs(folder)
    fx.start(arguments=arguments, grab_dir=folder)
    window = fx.window()
    first = fx.frames()
    started = time.monotonic()
    fx.wait_frames(first + PACED_FRAMES)
    rate = (fx.frames() - first) / (time.monotonic() - started)
    sd.wait_until("the grabber keeping %d frames" % GRAB_FRAMES,
                  lambda: len(grabbed_frames(folder)) >= GRAB_FRAMES)
    fx.quit_with_escape(window)
    out, err = fx.show.communicate(timeout=sd.PATIENCE_S)
    check(not err, "the show wrote %r on stderr" % err[:300])
    return grabbed_frames(folder), rate, out.decode(errors="replace")


def test_option_fps(fx):
    """--fps 50 --show-fps: over 300 frames the show's own count keeps to 50
    frames a second (never faster; a loaded machine may slow it a little; the
    unpaced show, slowed by the grabber, is only printed for comparison), its
    stdout gets lines of the frame rate, and the frames it draws (every 50th
    of the first 300, kept by the grabber) are the same, byte for byte, as
    those of the same show unpaced."""
    copy_default_pictures(fx.paths, fx.workdir)
    fx.screen(640, 480)
    unpaced, unpaced_rate, unpaced_out = grab_run(fx, [], os.path.join(fx.workdir, "unpaced"))
    check(not unpaced_out, "the unpaced show printed %r" % unpaced_out[:300])
    paced, rate, out = grab_run(fx, ["--fps", str(PACED_RATE), "--show-fps"],
                                os.path.join(fx.workdir, "paced"))
    lines = out.splitlines()
    print("%d frames: %.2f frames a second paced, %.1f unpaced; --show-fps printed %r"
          % (PACED_FRAMES, rate, unpaced_rate, lines))
    low, high = PACED_RATE_RANGE
    check(low <= rate <= high, "--fps %d gave %.2f frames a second (%.1f to %.1f expected)"
          % (PACED_RATE, rate, low, high))
    check(len(paced) == len(unpaced) == GRAB_FRAMES, "the grabber kept %d and %d frames"
          % (len(paced), len(unpaced)))
    for number, (a, b) in enumerate(zip(unpaced, paced)):
        check(a == b, "frame %d differs between the paced and the unpaced show"
              % ((number + 1) * GRAB_EVERY))
    check(lines, "--show-fps printed nothing in %d paced frames" % PACED_FRAMES)
    for line in lines:
        match = re.match(FPS_LINE, line)
        check(match, "--show-fps printed %r" % line)
        frames, seconds, fps = int(match.group(1)), float(match.group(2)), float(match.group(3))
        check(seconds >= 5.0 and abs(frames / float(match.group(2)) - fps) < 0.02 * fps + 0.01
              and fps <= high, "--show-fps printed %r" % line)


def test_option_fps_keys_while_waiting(fx):
    """--fps 1: Esc pressed while a drawn frame waits for its tick (a second
    long) ends the show then and there, with 0, without presenting that frame:
    the wait wakes for the key instead of sleeping on to the tick."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start(arguments=["--window", "--fps", "1"])
    window = fx.window()
    # The first frame is presented at once; the second is drawn and waits.
    # However late the key comes, it comes while some frame waits, so the
    # drawn frames outnumber the presented ones by one; a show that slept
    # through to the tick would have presented every frame it drew.
    fx.wait_frames(2)
    sd.focus(fx.display, window)
    hold_escape_until_exit(fx)
    check(fx.frames() >= 2 and fx.frames() == fx.passes() + 1,
          "after Esc the show drew %d frames and presented %d (the waiting frame should not "
          "be presented)" % (fx.frames(), fx.passes()))


def test_option_vsync(fx):
    """--vsync where the display cannot wait for the retrace (Xvfb): one line on
    stderr says so, and the show runs as without it; Esc ends it with 0."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start(arguments=["--vsync"])
    window = fx.window()
    fx.draw(50)
    fx.quit_with_escape(window)
    out, err = fx.show.communicate(timeout=sd.PATIENCE_S)
    lines = err.decode(errors="replace").splitlines()
    check(not out and len(lines) == 1 and "vertical retrace" in lines[0],
          "the show printed %r on stdout and %r on stderr" % (out[:300], lines[:5]))


def test_no_display(fx):
    """No display at all, and DISPLAY naming one nobody serves: one line on
    stderr that says which, exit code 1, and nothing else on stdout or stderr
    (no library's lines, no box texts)."""
    write_flat_pictures(fx)
    number, lock = sd.reserve_display_number()
    fx.leftovers.append(lock)
    cases = [
        ({}, "tembrolis: cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)\n"),
        ({"DISPLAY": ":%d" % number}, "tembrolis: cannot open display :%d\n" % number),
    ]
    for extra, line in cases:
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        env.update(extra)
        for arguments in ([], ["--window"]):
            result = subprocess.run([fx.paths.binary] + arguments, cwd=fx.workdir, env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=sd.PATIENCE_S)
            what = "%s %s" % (extra or "no display", " ".join(arguments))
            check(result.returncode == 1, "%s: exit code %d, expected 1" % (what,
                                                                             result.returncode))
            check(result.stdout == b"" and result.stderr.decode(errors="replace") == line,
                  "%s: the show printed %r on stdout and %r on stderr, expected %r"
                  % (what, result.stdout[:300], result.stderr[:300], line))


# ------------------------------------------------------------------ launcher actions
#
# The launcher's actions, which menus offer beside its main entry: each one's
# command starts the installed show as its option does.
LAUNCHER_ACTIONS = {"window": "--window", "desktop": "--desktop"}


def start_by_launcher_action(action):
    """Starts the installed show with the command of the launcher's action,
    in the launcher's folder, which holds the case's flat pictures."""
    def start(fx, option):
        stage, launcher = install_stage(fx)
        groups = sd.desktop_groups(launcher)
        entry = groups["Desktop Entry"]
        check(action in entry.get("Actions", "").split(";"),
              "the launcher offers the actions %r, not %r" % (entry.get("Actions"), action))
        command = shlex.split(groups.get("Desktop Action " + action, {}).get("Exec", ""))
        check(command == [entry["Exec"], option], "the action %r runs %r, not %r %s"
              % (action, command, entry["Exec"], option))
        folder = stage + entry["Path"]
        for name in sd.PICTURES:
            shutil.copy(os.path.join(fx.workdir, name), os.path.join(folder, name))
        fx.start(binary=stage + command[0], folder=folder, arguments=command[1:])
    return start


@pytest.mark.parametrize("action", LAUNCHER_ACTIONS)
def test_launcher_action(fx, action):
    """The launcher's action runs the installed command with its option, and
    the show starts as that option starts it."""
    run_option_case = {"window": run_option_window, "desktop": run_option_desktop}[action]
    run_option_case(fx, start_by_launcher_action(action))


# ------------------------------------------------------------------ --geometry

GEOMETRY_CASES = {  # name: (the arguments, the screen's size)
    "window": (["--geometry", "1024x768", "--window"], (1280, 1024)),
    "alone": (["--geometry", "300x200"], (1024, 768)),
}


@pytest.mark.parametrize("arguments, screen", list(GEOMETRY_CASES.values()),
                         ids=list(GEOMETRY_CASES))
def test_geometry(fx, arguments, screen):
    """The window's inside is the size --geometry gives (with --window or
    alone, which implies it), under a window manager whose frame lies around
    it: no question, the banner centred at the window's own scale, as in a
    window resized to that size. Esc ends the show with 0."""
    write_flat_pictures(fx)
    fx.screen(*screen, window_manager=True)
    fx.start(arguments=arguments)
    window = fx.window()
    expect_no_question(fx)
    width, height = (int(side) for side in arguments[arguments.index("--geometry") + 1]
                     .split("x"))
    sd.wait_until("the window's inside at %dx%d (it is %s)"
                  % (width, height, sd.window_geometry(fx.display, window)[2:]),
                  lambda: sd.window_geometry(fx.display, window)[2:] == (width, height))
    outer = tuple(int(v) for v in fx.probe("frame", window).split())
    check(outer[2] > width and outer[3] > height,
          "the window's frame %s does not lie around its inside" % (outer,))
    fx.press(window, "space")  # the cube leaves the banner's upper rows alone
    x, y, w, h = sd.window_geometry(fx.display, window)
    image = sd.crop(fx.settled_shot("geometry"), (x, y, x + w, y + h))
    check_banner_centred(image, "in the %dx%d window" % (w, h))
    fx.expect_mode_unchanged()
    fx.quit_with_escape(window)
    expect_quiet(fx)


def scene_of(image):
    return "cube" if is_cube(image) else "fountain"


def test_option_cube(fx):
    """--cube: the first frames show the cube; Space then brings the fountain."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start(arguments=["--desktop", "--cube"])
    window = fx.window()
    check(scene_of(fx.settled_shot("cube")) == "cube", "--cube started with the fountain")
    fx.press(window, "space")
    check(scene_of(fx.settled_shot("space")) == "fountain",
          "Space after --cube did not bring the fountain")
    fx.quit_with_escape(window)


# How long --switch-every 1 may take to show fountain, cube and fountain again:
# 2 s by the clock, the rest for a busy machine's screenshots.
SWITCH_PATIENCE_S = 10


def test_option_switch_every(fx):
    """--switch-every 1: the scene goes from fountain to cube and back on its
    own, one switch a second (generously bounded)."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start(arguments=["--desktop", "--switch-every", "1"])
    window = fx.window()
    seen = [scene_of(fx.settled_shot("switch"))]
    started = time.monotonic()
    while seen.count("cube") < 1 or len(seen) < 3:
        check(time.monotonic() - started < SWITCH_PATIENCE_S,
              "in %d s the scenes were only %s" % (SWITCH_PATIENCE_S, seen))
        scene = scene_of(fx.shot("switch"))
        if scene != seen[-1]:
            seen.append(scene)
    # A busy machine may take its first shot after the first switch.
    check(seen[:3] in (["fountain", "cube", "fountain"], ["cube", "fountain", "cube"]),
          "the scenes came as %s" % seen)
    fx.quit_with_escape(window)
