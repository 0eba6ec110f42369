"""Smoke table of the Windows program under Wine, each case on a screen of
its own (an Xvfb, or a real Xorg desktop with the dummy driver).

For one tembrolis.exe (32- or 64-bit) it runs the program as a user would and
checks a positive sign in every case (a screenshot, a box, an exit code):
a 32-bit .exe under a Wine without its 32-bit half does nothing and exits 0,
so "exit 0" alone would prove nothing.

  640 x 480 screen:   starts fullscreen and draws the banner; Space switches to
                      the cube and back; keypad - shrinks the particles away and
                      keypad + grows them back; Esc ends with 0; a close request
                      ends with 0; a missing picture ends with 1.
  1024 x 768 screen:  the fullscreen question comes up; Yes runs windowed and
                      draws, Esc ends with 0; No shows "Program Will Now Close."
                      and ends with 1.
  real desktop:       Xorg with the dummy driver, 1024 x 768, which really
                      switches to 640 x 480 for the show: the desktop's mode
                      comes back after Esc, a close request and a missing
                      picture.
  screen saver:       on 1024 x 768, the program as tembrolis.scr: /s covers
                      the screen at its mode and a 20 px mouse move or a key
                      ends it with 0; /p HWND draws inside a window of
                      another program (preview_host.exe) and ends with it;
                      /c, /C:0 and no argument show the box that says it has
                      no settings.
  two heads:          the same with two 1024 x 768 heads: --monitor 1 switches
                      the second head alone and covers it; both heads run
                      1024 x 768 again after Esc.

The fixtures (the .exe, the Wine prefix, the screens) are in conftest.py.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

import show_driver as sd
from show_driver import (CLOSE_CAPTION, CLOSE_TEXT, QUESTION_CAPTION, QUESTION_TEXT, TITLE,
                         check)
from show_driver.wine import (CAPTION_STRIP, RUN_LIMIT_S, WINE_RUN, Program, fullscreen_draws,
                              wait_for_frames)

# The screens, as the screen fixture makes them: (width, height, depth), where
# the depth "xorg" is a real desktop of 1024 x 768 whose fullscreen mode is
# the given size and "two-heads" a real desktop of two 1024 x 768 heads.
SMALL = (640, 480, 24)
LARGE = (1024, 768, 24)
REAL_DESKTOP = (640, 480, "xorg")
TWO_HEADS = (2048, 768, "two-heads")
SCREEN_NAMES = {SMALL: "640x480", LARGE: "1024x768", REAL_DESKTOP: "real-desktop",
                TWO_HEADS: "two-heads"}


def on(screen):
    """The case runs on a fresh screen of that kind."""
    return pytest.mark.parametrize("screen", [screen], indirect=True,
                                   ids=[SCREEN_NAMES[screen]])


def shots(screen, count=5, interval_s=0.12):
    taken = []
    for _ in range(count):
        taken.append(screen.shot())
        time.sleep(interval_s)
    return taken


def settled(screen, what, predicate):
    """The picture comes to show `what` and keeps it."""
    sd.wait_until(what, lambda: predicate(screen.shot()), interval=0.05)
    check(all(predicate(s) for s in shots(screen)), what + " does not last")


def bmp_tool_of(exe):
    """Our rgb_to_bmp, which a cross build makes for the build machine in its
    host-tools folder, beside the .exe's bin folder."""
    return os.path.join(os.path.dirname(exe), os.pardir, "host-tools", "bin", "rgb_to_bmp")


def folder_with_pictures(exe, log, pictures):
    """A fresh folder with a copy of the .exe (of a build) and the given
    pictures: files to copy, or (r, g, b) for a picture of that colour."""
    folder = tempfile.mkdtemp(prefix="run-", dir=os.path.dirname(log))
    shutil.copy(exe, folder)
    for name, source in pictures.items():
        if isinstance(source, tuple):
            sd.write_bmp(bmp_tool_of(exe), os.path.join(folder, name), 64, 64,
                         lambda x, y: source)
        else:
            shutil.copy(source, os.path.join(folder, name))
    return os.path.join(folder, os.path.basename(exe)), folder


RED = 0
BLUE = 2
BELOW_BANNER = (0, 170, 640, 480)  # fullscreen rows under the banner's lower edge (row 157)


def without_first_picture(exe, folder, log):
    """A copy of the program in a folder of all pictures but zil3.bmp, the
    first one it loads: (exe, folder)."""
    return folder_with_pictures(exe, log, {name: os.path.join(folder, name)
                                           for name in sd.PICTURES[1:]})


def wait_for_desktop_mode(screen):
    """Waits until the real desktop runs its own mode again."""
    sd.wait_until("the desktop's mode back (%dx%d now)" % screen.size(),
                  lambda: screen.size() == sd.DESKTOP_SIZE, interval=0.1)


# ------------------------------------------------------------------ 640 x 480

@on(SMALL)
def test_fullscreen_draws(screen, exe, folder, log):
    """Starts fullscreen and draws the banner; Esc ends with 0."""
    fullscreen_draws(screen, exe, folder, log)


@on(SMALL)
def test_keys_act(screen, exe, folder, log):
    """Space switches fountain and cube; keypad - and + act."""
    # Pictures in pure colours tell the modes apart whatever the default
    # pictures look like: red particles, a green banner, a blue cube.
    exe, folder = folder_with_pictures(exe, log, {"zil3.bmp": (255, 0, 0),
                                                  "Ombrel.bmp": (0, 255, 0),
                                                  "zillogo.bmp": (0, 0, 255)})
    program = Program(screen, exe, folder, log)
    try:
        window = screen.window(TITLE, program)
        wait_for_frames(screen, program, 0, 0, 640, 480)
        red = lambda s: screen.lit(s, *BELOW_BANNER, channels=(RED,))
        blue = lambda s: screen.lit(s, *BELOW_BANNER, channels=(BLUE,))
        fountain = lambda s: red(s) > 0.01 and blue(s) == 0
        settled(screen, "the fountain at start", fountain)

        # Space: the cube replaces the fountain; a second press brings it back.
        screen.press(window, "space")
        settled(screen, "the cube after Space", lambda s: blue(s) > 0.1 and red(s) == 0)
        screen.press(window, "space")
        settled(screen, "the fountain after a second Space", fountain)

        # Keypad - fourteen times takes the particle size from 1.5 to 0.1, a
        # few pixels that still move; keypad + fourteen times brings it back.
        before = sum(red(s) for s in shots(screen)) / 5
        screen.press(window, "KP_Subtract", 14)
        settled(screen, "the particles shrunk away by keypad -", lambda s: red(s) < 0.1 * before)
        screen.press(window, "KP_Add", 14)
        grown = sum(red(s) for s in shots(screen)) / 5
        check(grown > 0.5 * before, "keypad + does not grow the particles (%.4f of %.4f lit)"
              % (grown, before))

        screen.quit(window, program)
        code = program.exit_code()
        check(code == 0, "Esc ended with %d" % code)
    finally:
        program.stop()


@on(SMALL)
def test_close_request(screen, exe, folder, log):
    """A close request ends with 0."""
    program = Program(screen, exe, folder, log)
    try:
        window = screen.window(TITLE, program)
        wait_for_frames(screen, program, 0, 0, 640, 480)
        screen.close_request(window)
        code = program.exit_code()
        check(code == 0, "the close request ended with %d" % code)
    finally:
        program.stop()


def no_boxes(screen, program):
    check(not program.box_texts(), "boxes shown: %s" % program.box_texts())


@pytest.mark.parametrize("screen, then", [
    (SMALL, no_boxes),
    (REAL_DESKTOP, lambda screen, program: wait_for_desktop_mode(screen)),
], indirect=["screen"], ids=[SCREEN_NAMES[SMALL], SCREEN_NAMES[REAL_DESKTOP]])
def test_missing_picture(screen, then, exe, folder, log):
    """zil3.bmp, the first picture loaded, is missing: the program ends with 1,
    and then(screen, program) holds: no box, or on the real desktop its mode
    back."""
    exe, folder = without_first_picture(exe, folder, log)
    program = Program(screen, exe, folder, log)
    try:
        code = program.exit_code()
        check(code == 1, "a missing picture ended with %d" % code)
        then(screen, program)
    finally:
        program.stop()


# ------------------------------------------------------------------ 1024 x 768: the question

def answer_box(screen, program, caption, text, key):
    box = screen.window(caption, program)
    sd.wait_until('the box text "%s"' % text, lambda: text in program.box_texts(), interval=0.1)
    screen.answer(box, key)


@on(LARGE)
def test_question_yes_runs_windowed(screen, exe, folder, log):
    """Fullscreen refused: Yes runs windowed, Esc ends with 0."""
    program = Program(screen, exe, folder, log)
    try:
        answer_box(screen, program, QUESTION_CAPTION, QUESTION_TEXT, "Return")
        window = screen.window(TITLE, program)
        x, y, width, height = screen.geometry(window)
        check((width, height) == (640, 480), "the window is %dx%d" % (width, height))
        wait_for_frames(screen, program, x, y, width, height)
        shot = screen.shot()
        check(screen.lit(shot, *CAPTION_STRIP) > 0.9, "the window has no caption bar")
        check(screen.lit(shot, 700, 0, 1024, 768) == 0, "the screen beside the window is not dark")
        screen.quit(window, program)
        code = program.exit_code()
        check(code == 0, "Esc ended with %d" % code)
        check(program.box_texts() == [QUESTION_TEXT], "boxes shown: %s" % program.box_texts())
    finally:
        program.stop()


@on(LARGE)
def test_question_no_closes(screen, exe, folder, log):
    """Fullscreen refused: No shows "Program Will Now Close.", ends with 1."""
    program = Program(screen, exe, folder, log)
    try:
        answer_box(screen, program, QUESTION_CAPTION, QUESTION_TEXT, "n")
        answer_box(screen, program, CLOSE_CAPTION, CLOSE_TEXT, "Return")
        code = program.exit_code()
        check(code == 1, "No ended with %d" % code)
        check(not screen.find_windows(TITLE), "a program window was opened")
        check(program.box_texts() == [QUESTION_TEXT, CLOSE_TEXT],
              "boxes shown: %s" % program.box_texts())
    finally:
        program.stop()


# ------------------------------------------------------------------ the real desktop

@on(REAL_DESKTOP)
@pytest.mark.parametrize("end", [
    lambda screen, window, program: screen.quit(window, program),
    lambda screen, window, program: screen.close_request(window),
], ids=["esc", "close-request"])
def test_desktop_back_after(screen, end, exe, folder, log):
    """On the real desktop: the program switches to 640 x 480 and draws; after
    `end` (Esc or a close request) it ends with 0 and the desktop's mode is
    back."""
    program = Program(screen, exe, folder, log)
    try:
        window = screen.window(TITLE, program)
        sd.wait_until("the switch to 640 x 480", lambda: screen.size() == (640, 480),
                      interval=0.1)
        wait_for_frames(screen, program, 0, 0, 640, 480)
        end(screen, window, program)
        code = program.exit_code()
        check(code == 0, "the program ended with %d" % code)
        wait_for_desktop_mode(screen)
    finally:
        program.stop()


def head_modes(screen):
    """Each head's mode and place, as xrandr tells them ("1024x768+0+0")."""
    listing = screen.run("xrandr").stdout
    return dict(re.findall(r"^(\S+) connected (?:primary )?(\d+x\d+\+\d+\+\d+)", listing,
                           re.M))


BOTH_HEADS = {"DUMMY0": "1024x768+0+0", "DUMMY1": "1024x768+1024+0"}
SECOND_SWITCHED = {"DUMMY0": "1024x768+0+0", "DUMMY1": "640x480+1024+0"}


@on(TWO_HEADS)
def test_second_monitor(screen, exe, folder, log):
    """--monitor 1: the second head alone runs 640 x 480, the window covers it,
    and after Esc (exit 0) both heads run 1024 x 768 again."""
    check(head_modes(screen) == BOTH_HEADS, "the heads run %s" % head_modes(screen))
    program = Program(screen, exe, folder, log, arguments=("--monitor", "1"))
    try:
        window = screen.window(TITLE, program)
        sd.wait_until("the second head at 640 x 480 (%s)" % head_modes(screen),
                      lambda: head_modes(screen) == SECOND_SWITCHED, interval=0.1)
        check(screen.geometry(window) == (1024, 0, 640, 480),
              "the window is at %s, not over the second head" % (screen.geometry(window),))
        screen.quit(window, program)
        code = program.exit_code()
        check(code == 0, "Esc ended with %d" % code)
        sd.wait_until("both heads at 1024 x 768 (%s)" % head_modes(screen),
                      lambda: head_modes(screen) == BOTH_HEADS, interval=0.1)
    finally:
        program.stop()


# ------------------------------------------------------------------ screen saver
#
# The program under a screen saver's name (tembrolis.scr) takes a saver's
# arguments: /s covers the screen at its mode until the first input, /c and
# no argument show the box that says it has no settings.

SETTINGS_TEXT = "This screen saver has no settings."


def saver_copy(exe, log):
    """A copy of the program as tembrolis.scr beside the default pictures, and
    the folder Windows starts it in: another one, without pictures (a saver
    loads them from beside itself)."""
    copy, folder = folder_with_pictures(exe, log, {name: os.path.join(os.path.dirname(exe), name)
                                                   for name in sd.PICTURES})
    saver = os.path.join(folder, "tembrolis.scr")
    os.rename(copy, saver)
    return saver, tempfile.mkdtemp(prefix="elsewhere-", dir=os.path.dirname(log))


def move_mouse(screen, window):
    """One move of 20 pixels: the window appearing under the pointer gave the
    saver its place to start from."""
    screen.run("xdotool", "mousemove_relative", "20", "0")


def press_key(screen, window):
    """A key alone, the pointer left where it is."""
    screen.run("xdotool", "key", "a")


@on(LARGE)
@pytest.mark.parametrize("end", [move_mouse, press_key], ids=["mouse-move", "key"])
def test_saver_ends_on(screen, end, exe, folder, log):
    """/s, started in a folder without pictures: a borderless window over the
    whole screen, the mode unchanged and the show drawing its own pictures;
    `end` (screen, window), a 20 px mouse move or a key, ends it with 0 and
    no box."""
    saver, start_folder = saver_copy(exe, log)
    size = screen.size()
    program = Program(screen, saver, start_folder, log, arguments=["/s"])
    try:
        window = screen.window(TITLE, program)
        check(screen.geometry(window) == (0, 0) + size,
              "the saver's window is at %s, not over the %dx%d screen"
              % (screen.geometry(window), size[0], size[1]))
        wait_for_frames(screen, program, 0, 0, size[0], size[1])
        check(screen.size() == size, "the mode changed to %dx%d" % screen.size())
        end(screen, window)
        code = program.exit_code()
        check(code == 0, "the saver ended with %d" % code)
        no_boxes(screen, program)
    finally:
        program.stop()


PREVIEW_SIZE = (320, 240)  # preview_host.exe's client area


class PreviewHost:
    """The settings' preview window (preview_host.exe, built beside the
    program): its handle, and its end when asked."""

    def __init__(self, screen, exe):
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", str(RUN_LIMIT_S), WINE_RUN,
             os.path.join(os.path.dirname(exe), "preview_host.exe")],
            env=screen.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.handle = self.process.stdout.readline().strip()
        check(self.handle.isdigit(), "the preview window did not come: %r" % self.handle)
        self.running = lambda: self.process.poll() is None

    def child(self):
        """The class and client size of its first child window, or "none"."""
        self.process.stdin.write("child\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def destroy(self):
        self.process.stdin.write("\n")
        self.process.stdin.flush()
        said = self.process.stdout.readline().strip()
        check(said == "destroyed", "the preview window said %r" % said)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()


@on(LARGE)
def test_saver_preview(screen, exe, folder, log):
    """/p HWND: the show's window is a child of that window (another
    program's) at its client size, with no window of its own on the screen,
    and it ends with 0 when that window is destroyed. (Wine 8 draws GL into a
    child of another process's window offscreen, so the picture itself is not
    on the screen to check here.)"""
    saver, start_folder = saver_copy(exe, log)
    host = PreviewHost(screen, exe)
    program = None
    try:
        program = Program(screen, saver, start_folder, log, arguments=["/p", host.handle])

        def child():
            check(program.running(), "the preview ended while its window was there")
            found = host.child()
            return found if found != "none" else None
        found = sd.wait_until("the show's window in the preview window", child, interval=0.1)
        check(found == "OpenGl %dx%d" % PREVIEW_SIZE,
              "the preview window's child is %r, not the show's at %dx%d"
              % ((found,) + PREVIEW_SIZE))
        check(not screen.find_windows(TITLE), "the preview opened a window of its own")
        check(screen.size() == (1024, 768), "the mode changed to %dx%d" % screen.size())
        host.destroy()
        code = program.exit_code()
        check(code == 0, "the preview ended with %d when its window went" % code)
        no_boxes(screen, program)
    finally:
        if program is not None:
            program.stop()
        host.stop()


@on(LARGE)
def test_saver_settings(screen, exe, folder, log):
    """tembrolis.scr /c, /C:0 and no argument show the settings box."""
    saver, start_folder = saver_copy(exe, log)
    for arguments in (["/c"], [], ["/C:0"]):
        program = Program(screen, saver, start_folder, log + ".%d" % len(arguments),
                          arguments=arguments)
        try:
            sd.wait_until("the settings box for %s" % arguments,
                          lambda: SETTINGS_TEXT in program.box_texts(), interval=0.1)
            check(not screen.find_windows(TITLE), "%s opened the show's window" % arguments)
        finally:
            program.stop()
