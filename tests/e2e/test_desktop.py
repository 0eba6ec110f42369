"""Real desktops: on Xorg with the dummy video driver the show really switches
the screen to 640 x 480, and the desktop's 1024 x 768 must come back after
every way out, by the show itself or by its guardian, a process of its own
that outlives it; a mode the user chose meanwhile is the user's."""

import os
import shutil
import signal
import subprocess
import time

import pytest
import show_driver as sd
from screen_layout import expect_layout, expect_show_on, primary_of, screen_layout
from show_driver import CLOSE_CAPTION, QUESTION_CAPTION, check
from show_fixture import (BANNER_RGB, CRASH_RUNS, DECLINED_EXIT_CODE, NO_640_CONFIG,
                          answer_question, children_of, copy_default_pictures,
                          end_with_close_request, end_with_escape, end_with_signal,
                          expect_no_question, is_cube, processes_in, write_flat_pictures)


DESKTOP_WAYS_OUT = {  # name: (what ends the show, its exit code, runs)
    "escape": (end_with_escape, 0, 1),
    "close": (end_with_close_request, 0, 1),
    "sigterm": (end_with_signal(signal.SIGTERM), 0, 1),
    "sigint": (end_with_signal(signal.SIGINT), 0, 1),
    "sigsegv": (end_with_signal(signal.SIGSEGV), -signal.SIGSEGV, CRASH_RUNS),
    "sigabrt": (end_with_signal(signal.SIGABRT), -signal.SIGABRT, CRASH_RUNS),
    "sigkill": (end_with_signal(signal.SIGKILL), -signal.SIGKILL, CRASH_RUNS),
}


@pytest.mark.parametrize("way_out, depth",
                         [(name, None) for name in DESKTOP_WAYS_OUT] + [("escape", 16)],
                         ids=list(DESKTOP_WAYS_OUT) + ["16bit"])
def test_desktop(fx, way_out, depth):
    """A fullscreen show on a desktop that switches (24 bits, or 16 with the
    banner checked on it): 640 x 480 while it runs, the desktop's mode back and
    no process of it left after each way out; each run on a fresh server, ten
    runs for each crash signal."""
    end, code, runs = DESKTOP_WAYS_OUT[way_out]
    write_flat_pictures(fx)
    for run in range(1, runs + 1):
        what = "run %d of %d" % (run, runs)
        fx.real_screen(sd.DESKTOP_CONFIG, depth, log_name="xorg%d" % run)
        desktop = fx.mode_before
        check(desktop.startswith("1024x768x"), "the desktop runs %s" % desktop)
        fx.start()
        window = fx.window()
        during = fx.screen_mode()
        check(during == "640x480x%s" % desktop.split("x")[2],
              "%s: the screen runs %s while the show is fullscreen" % (what, during))
        if depth:
            image = fx.settled_shot("depth%d" % depth)
            check(sd.colour_share(image, (0, 0, 640, 480), BANNER_RGB, 48) > 0.05,
                  "the banner is not on the %d-bit screen" % depth)
        end(fx, window)
        fx.expect_exit(code, what="the show (%s)" % what)
        fx.wait_for_mode(desktop, "after the show (%s)" % what)
        fx.expect_nothing_left(what)
        fx.close()


def test_desktop_user_mode_kept(fx):
    """A mode the user chose while the show ran is the user's: after SIGKILL
    the screen keeps it and is not put back to the desktop's."""
    write_flat_pictures(fx)
    fx.real_screen(sd.DESKTOP_CONFIG)
    fx.start()
    fx.window()
    check(fx.screen_mode().startswith("640x480x"), "the show did not switch to 640x480")
    sd.x_tool(fx.display, ["xrandr", "-s", "800x600"])
    check(fx.screen_mode().startswith("800x600x"), "xrandr did not switch to 800x600")
    os.kill(fx.show.pid, signal.SIGKILL)
    fx.expect_exit(-signal.SIGKILL, what="the show after SIGKILL")
    fx.expect_nothing_left("after SIGKILL")  # the guardian has had its say
    mode = fx.screen_mode()
    check(mode.startswith("800x600x"), "the user's 800x600 became %s" % mode)


# The display-mode guardian's process name, as the README gives it: not the
# show's, so that killing the show by name leaves the guardian to restore.
GUARDIAN_NAME = "mode-guardian"


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as comm:
            return comm.read().strip()
    except OSError:
        return None  # gone


def guardian_of(fx):
    """The pid of the show's guardian: its other process in the case folder."""
    others = [pid for pid in processes_in(fx.workdir) if pid != fx.show.pid]
    check(len(others) == 1, "not one guardian beside the show: %s"
          % [(pid, process_name(pid)) for pid in others])
    return others[0]


def start_switched(fx, binary=None):
    """The show fullscreen on a desktop that switches; returns the desktop's mode."""
    write_flat_pictures(fx)
    fx.real_screen(sd.DESKTOP_CONFIG)
    desktop = fx.mode_before
    check(desktop.startswith("1024x768x"), "the desktop runs %s" % desktop)
    fx.start(binary=binary)
    fx.window()
    check(fx.screen_mode().startswith("640x480x"), "the show did not switch to 640x480")
    return desktop


@pytest.mark.parametrize("tool", ["killall", "pkill"])
def test_desktop_killed_by_name(fx, tool):
    """`killall -9` or `pkill -9` with the show's name while it runs fullscreen
    on a desktop that switches: the guardian, under a name of its own, lives on
    and puts the desktop's mode back."""
    # The show's copy under a name of the case's own, so that the real tool
    # kills by name no other show on the machine.
    name = "tbs%dx" % os.getpid()
    binary = os.path.join(fx.workdir, name)
    shutil.copy(fx.paths.binary, binary)
    desktop = start_switched(fx, binary)
    guardian = process_name(guardian_of(fx))
    subprocess.run([tool, "-9", name], check=True, timeout=sd.PATIENCE_S)
    fx.expect_exit(-signal.SIGKILL, what="the show after %s -9" % tool)
    fx.wait_for_mode(desktop, "after %s -9 %s" % (tool, name))
    fx.expect_nothing_left("after %s -9" % tool)
    check(guardian == GUARDIAN_NAME,
          "the guardian ran as %r, not %r" % (guardian, GUARDIAN_NAME))


def test_desktop_guardian_killed_alone(fx):
    """The guardian is killed on its own while the show runs fullscreen; the
    show goes on, and when it is then killed the desktop's mode still comes
    back: the show replaced its guardian."""
    desktop = start_switched(fx)
    first = guardian_of(fx)
    os.kill(first, signal.SIGKILL)
    sd.wait_until("the killed guardian going", lambda: first not in processes_in(fx.workdir))
    fx.pace().wait(alive=fx.alive)  # a few passes of the show, which notices
    check(fx.screen_mode().startswith("640x480x"), "the mode changed without the show's end")
    os.kill(fx.show.pid, signal.SIGKILL)
    fx.expect_exit(-signal.SIGKILL, what="the show after SIGKILL")
    fx.wait_for_mode(desktop, "after the guardian and then the show were killed")
    fx.expect_nothing_left("after the guardian and then the show were killed")


def test_desktop_missing_picture(fx):
    """A missing picture ends the show at start, after the switch: exit 1 and
    the desktop's mode back."""
    copy_default_pictures(fx.paths, fx.workdir)
    os.remove(os.path.join(fx.workdir, "Ombrel.bmp"))
    fx.real_screen(sd.DESKTOP_CONFIG)
    fx.start()
    fx.expect_exit(1, what="the show without its banner")
    fx.wait_for_mode(fx.mode_before, "after the missing picture")
    fx.expect_nothing_left("after the missing picture")


def test_desktop_question_yes(fx):
    """A real server without 640 x 480: the question comes, Yes runs the show
    in a window and the mode never changes."""
    write_flat_pictures(fx)
    fx.real_screen(NO_640_CONFIG)
    fx.start()
    answer_question(fx, "Return")
    window = fx.window()
    check(fx.screen_mode() == fx.mode_before, "the mode changed to %s for the window"
          % fx.screen_mode())
    x, y, width, height = sd.window_geometry(fx.display, window)
    check((width, height) == (640, 480), "the window is %dx%d, not 640x480" % (width, height))
    fx.quit_with_escape(window)
    fx.expect_nothing_left("after Esc")


def descriptors(pid):
    """What each descriptor of the process refers to, by number."""
    held = {}
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            held[int(fd)] = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            pass  # closed meanwhile
    return held


def test_desktop_question_box_descriptors(fx):
    """The question's box is drawn by a process that SDL forks from the show:
    it holds none of the show's descriptors (its X connections above all) but
    the standard ones and pipes, through one of which its answer goes back."""
    write_flat_pictures(fx)
    fx.real_screen(NO_640_CONFIG)
    fx.start()
    sd.find_message_box(fx.display, QUESTION_CAPTION)
    boxes = children_of(fx.show.pid)
    check(len(boxes) == 1, "not one box process under the show: %s" % boxes)
    show = descriptors(fx.show.pid)
    box = descriptors(boxes[0])
    shared = sorted("%d: %s" % (fd, what) for fd, what in box.items()
                    if fd > 2 and not what.startswith("pipe:") and what in show.values())
    check(not shared, "the box's process holds the show's %s" % ", ".join(shared))
    sd.click_box_button(fx.display, sd.find_message_box(fx.display, QUESTION_CAPTION), 1)
    sd.tap(fx.display, sd.find_message_box(fx.display, CLOSE_CAPTION), "Return")
    fx.expect_exit(DECLINED_EXIT_CODE, what="the show after No")


def test_desktop_question_no(fx):
    """A real server without 640 x 480, the question answered No: exit 1 and
    the mode as before."""
    write_flat_pictures(fx)
    fx.real_screen(NO_640_CONFIG)
    fx.start()
    sd.click_box_button(fx.display, sd.find_message_box(fx.display, QUESTION_CAPTION), 1)
    box = sd.find_message_box(fx.display, CLOSE_CAPTION)
    sd.tap(fx.display, box, "Return")
    fx.expect_exit(DECLINED_EXIT_CODE, what="the show after No")
    fx.expect_mode_unchanged()


@pytest.mark.parametrize("option", ["--window", "--desktop"], ids=["window", "desktop"])
def test_desktop_option(fx, option):
    """--window or --desktop on a real desktop that offers 640 x 480: the mode
    stays the desktop's while the show runs and after it ends with Esc."""
    write_flat_pictures(fx)
    fx.real_screen(sd.DESKTOP_CONFIG)
    desktop = fx.mode_before
    check(desktop.startswith("1024x768x"), "the desktop runs %s" % desktop)
    fx.start(arguments=[option])
    window = fx.window()
    fx.draw(20)
    expect_no_question(fx)
    check(fx.screen_mode() == desktop, "the screen runs %s while the show runs with %s"
          % (fx.screen_mode(), option))
    fx.quit_with_escape(window)
    fx.expect_nothing_left("after Esc")
    check(fx.screen_mode() == desktop, "the screen runs %s after the show" % fx.screen_mode())


# The show waits a few seconds for its guardian's answer; this bound on the
# whole way out after Esc is generous beyond that, and far below the minute
# the show once waited.
STOPPED_GUARDIAN_EXIT_S = 30


def test_desktop_guardian_stopped(fx):
    """A guardian that does not answer (stopped with SIGSTOP) holds up the
    show's end only for its few seconds' wait; once the guardian goes on, it
    sees the show gone and puts the whole layout back."""
    write_flat_pictures(fx)
    fx.real_screen(sd.DESKTOP_CONFIG)
    before = screen_layout(fx)
    fx.start()
    window = fx.window()
    expect_show_on(fx, window, before, primary_of(before), "before the stop")
    guardians = [pid for pid in processes_in(fx.workdir) if pid != fx.show.pid]
    check(len(guardians) == 1, "the show's other processes are %s" % guardians)
    os.kill(guardians[0], signal.SIGSTOP)
    try:
        started = time.monotonic()
        end_with_escape(fx, window)
        fx.expect_exit(0, what="the show after Esc")
        took = time.monotonic() - started
        check(took < STOPPED_GUARDIAN_EXIT_S, "the show took %.1f s to end with its guardian "
              "stopped" % took)
    finally:
        os.kill(guardians[0], signal.SIGCONT)
    expect_layout(fx, before, "after the guardian went on")
    fx.expect_nothing_left("after the guardian went on")


# ------------------------------------------------------------ the guardian's replacement
#
# A guardian killed on its own is replaced while the show goes on: the show
# keeps drawing and taking keys while the replacement comes up, however long
# that takes, and the replacement then watches as the first did.

# Frames the show must draw while its new guardian is held coming up.
FRAMES_WHILE_REPLACED = 60


def test_desktop_guardian_replaced_while_drawing(fx):
    """The guardian is killed mid-show and its replacement is held before it
    reaches the X server (read_gate.cpp): the show goes on presenting frames
    and taking keys all the while; released, the replacement takes over the
    watch (the mode stays switched until the show ends, and comes back after
    the show is killed)."""
    gate = os.path.join(fx.workdir, "guardian-gate")
    write_flat_pictures(fx)
    fx.real_screen(sd.DESKTOP_CONFIG)
    desktop = fx.mode_before
    # The gate library, with its picture gate open from the start.
    pictures_open = os.path.join(fx.workdir, "pictures-open")
    open(pictures_open, "w").close()
    fx.start(read_gate=pictures_open, env_changes={"E2E_GUARDIAN_GATE_FILE": gate})
    window = fx.window()
    check(fx.screen_mode().startswith("640x480x"), "the show did not switch to 640x480")
    first = guardian_of(fx)
    open(gate + ".armed", "w").close()
    os.kill(first, signal.SIGKILL)
    sd.wait_until("the replacement guardian held as it comes up",
                  lambda: os.path.exists(gate + ".held"))
    held_at = time.monotonic()
    frames = fx.frames()
    fx.wait_frames(frames + FRAMES_WHILE_REPLACED,
                   "%d frames while the replacement comes up" % FRAMES_WHILE_REPLACED)
    took = time.monotonic() - held_at
    fx.press(window, "space")
    check(is_cube(fx.settled_shot("cube_while_replaced")),
          "Space did not switch to the cube while the replacement came up")
    check(not os.path.exists(gate + ".passed"), "the replacement was not held")
    print("%d frames in %.2f s while the replacement was held" % (FRAMES_WHILE_REPLACED, took))
    open(gate, "w").close()
    sd.wait_until("the replacement connecting", lambda: os.path.exists(gate + ".passed"))
    replacement = guardian_of(fx)
    check(replacement != first, "the killed guardian is still there")
    fx.draw(FRAMES_WHILE_REPLACED)
    check(replacement in processes_in(fx.workdir) and process_name(replacement) == GUARDIAN_NAME,
          "the replacement guardian ended while the show ran")
    check(fx.screen_mode().startswith("640x480x"), "the mode changed without the show's end")
    os.kill(fx.show.pid, signal.SIGKILL)
    fx.expect_exit(-signal.SIGKILL, what="the show after SIGKILL")
    fx.wait_for_mode(desktop, "after the replacement's show was killed")
    fx.expect_nothing_left("after the replacement's show was killed")


# ------------------------------------------------------------ the user's mode where nothing switched
#
# Where the desktop already runs 640 x 480 the show switches nothing; a mode
# the user sets meanwhile, or the one another show's guardian puts back, is
# not the show's to undo.


def desktop_at_show_size(fx, log_name):
    """A fresh server whose desktop the user has set to 640 x 480 already."""
    fx.real_screen(sd.DESKTOP_CONFIG, log_name=log_name)
    sd.x_tool(fx.display, ["xrandr", "-s", "640x480"])
    fx.mode_before = fx.screen_mode()
    check(fx.mode_before.startswith("640x480x"), "xrandr did not set 640x480")


def test_desktop_unswitched_user_mode_kept(fx):
    """The desktop runs 640 x 480 before the show; the user sets 800 x 600
    while it runs. After Esc, a close request and SIGTERM (a fresh server
    each) the screen keeps the user's 800 x 600."""
    write_flat_pictures(fx)
    for way_out in ("escape", "close", "sigterm"):
        end, code, _ = DESKTOP_WAYS_OUT[way_out]
        desktop_at_show_size(fx, "xorg-" + way_out)
        fx.start()
        window = fx.window()
        check(fx.screen_mode().startswith("640x480x"), "%s: the show changed the mode to %s"
              % (way_out, fx.screen_mode()))
        sd.x_tool(fx.display, ["xrandr", "-s", "800x600"])
        check(fx.screen_mode().startswith("800x600x"), "xrandr did not switch to 800x600")
        fx.draw()  # the show has seen the change
        end(fx, window)
        fx.expect_exit(code, what="the show after %s" % way_out)
        fx.expect_nothing_left(way_out)
        mode = fx.screen_mode()
        check(mode.startswith("800x600x"), "after %s the user's 800x600 became %s"
              % (way_out, mode))
        fx.close()


def test_desktop_staggered_pair(fx):
    """Show A switches the desktop to 640 x 480; show B starts and finds it
    there; A is killed and its guardian puts 1024 x 768 back; B's Esc then
    leaves the screen at 1024 x 768."""
    write_flat_pictures(fx)
    fx.real_screen(sd.DESKTOP_CONFIG)
    desktop = fx.mode_before
    check(desktop.startswith("1024x768x"), "the desktop runs %s" % desktop)
    first = fx.start()
    first_window = fx.window()
    check(fx.screen_mode().startswith("640x480x"), "show A did not switch to 640x480")
    fx.start()

    def second_window():
        check(fx.alive(), "show B ended (exit code %s)" % fx.show.returncode)
        windows = [w for w in sd.viewable_windows(fx.display, sd.TITLE) if w != first_window]
        return windows[0] if len(windows) == 1 and fx.frames() > 0 else None
    window = sd.wait_until("show B's window, drawn in", second_window)
    os.kill(first.pid, signal.SIGKILL)
    first.wait()
    fx.wait_for_mode(desktop, "after show A was killed")
    fx.draw()  # show B goes on, on the desktop's mode
    end_with_escape(fx, window)
    fx.expect_exit(0, what="show B after Esc")
    fx.expect_nothing_left("after both shows")
    mode = fx.screen_mode()
    check(mode == desktop, "show B's Esc left the screen at %s, not %s" % (mode, desktop))


# ------------------------------------------------------------ the guardian's command line
#
# pkill -f, pgrep -f and ps read a process's whole command line: the guardian's
# holds its own name alone, so that a pkill -f meant for the show leaves it to
# put the mode back.


def command_line(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
        return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()


def test_desktop_pkill_full_command_line(fx):
    """`pkill -9 -f` with the path of a uniquely named copy of the show, while
    it runs fullscreen on a desktop that switches: pgrep -f finds the show
    alone, the guardian's command line is its own name, and after the kill
    the guardian puts the desktop's mode back."""
    name = "tbs%dx" % os.getpid()
    binary = os.path.join(fx.workdir, name)
    shutil.copy(fx.paths.binary, binary)
    desktop = start_switched(fx, binary)
    guardian = guardian_of(fx)
    seen = command_line(guardian)
    check(seen == GUARDIAN_NAME, "the guardian's command line is %r, not %r"
          % (seen, GUARDIAN_NAME))
    found = subprocess.run(["pgrep", "-f", binary], capture_output=True, text=True,
                           timeout=sd.PATIENCE_S).stdout.split()
    check(found == [str(fx.show.pid)], "pgrep -f %s found %s, not the show (%d) alone"
          % (binary, found, fx.show.pid))
    subprocess.run(["pkill", "-9", "-f", binary], check=True, timeout=sd.PATIENCE_S)
    fx.expect_exit(-signal.SIGKILL, what="the show after pkill -9 -f")
    fx.wait_for_mode(desktop, "after pkill -9 -f %s" % binary)
    fx.expect_nothing_left("after pkill -9 -f")
