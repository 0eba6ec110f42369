"""The Windows program under Wine, each run on a screen of its own: the
screen (an Xvfb, or a real Xorg desktop), one run of the .exe with the texts of
the boxes it shows, and the first thing every table checks of it: it starts
fullscreen, draws its banner and ends with 0 after Esc."""

import os
import re
import signal
import subprocess
import time

from .pixels import CONVERT, screenshot
from .screen import close_request, press, press_until, screen_size, tap, window_geometry
from .servers import (DESKTOP_CONFIG, TWO_HEADS_CONFIG, set_head_layout, start_xorg,
                      start_xvfb, stop_process)
from .show import QUESTION_CAPTION, TITLE
from .waits import PATIENCE_S, CheckFailure, check, wait_until

_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                      os.pardir))
WINE_RUN = os.path.join(_ROOT, "cmake", "wine-run.sh")
DEFAULT_PREFIX = os.path.join(_ROOT, "build", "wine-prefix")
RUN_LIMIT_S = 600  # hang guard per program run (timeout -s KILL); waits end long before
LIT = 24  # a channel above this counts as lit
LIT_TABLE = bytes(1 if value > LIT else 0 for value in range(256))
CAPTION_STRIP = (4, 4, 150, 18)  # a window's caption bar; left of the banner in fullscreen


class Screen:
    """An Xvfb of the given size, or with depth "xorg" a real Xorg desktop of
    1024 x 768 whose fullscreen mode is the given size, or with depth
    "two-heads" a real Xorg desktop of two 1024 x 768 heads, the primary on the
    left; on leaving, Wine's server for the prefix is ended too, so the next
    screen starts with a fresh one."""

    def __init__(self, width, height, depth, env, log_dir):
        self.width, self.height = width, height
        self.env = dict(env)
        self.last_shot = None
        if depth in ("xorg", "two-heads"):
            self.server = start_xorg(DESKTOP_CONFIG if depth == "xorg" else TWO_HEADS_CONFIG,
                                     os.path.join(log_dir, "xorg-%d.log" % time.monotonic_ns()))
            if depth == "two-heads":
                set_head_layout(self.server.display, "primary_left")
        else:
            self.server = start_xvfb(width, height, depth)
        self.env["DISPLAY"] = self.server.display

    def size(self):
        return screen_size(self.env["DISPLAY"])

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        stop_process(self.server)

    def run(self, *command, **kwargs):
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True,
                              timeout=PATIENCE_S, **kwargs)

    def find_windows(self, name):
        result = self.run("xdotool", "search", "--onlyvisible", "--name",
                          "^" + re.escape(name) + "$")
        return [int(w) for w in result.stdout.split()]

    def window(self, name, program):
        """The id of the one visible window of that name."""
        def found():
            check(program.running(), 'the program ended before showing "%s"' % name)
            windows = self.find_windows(name)
            return windows[0] if len(windows) == 1 else None
        return wait_until('window "%s"' % name, found, interval=0.1)

    def geometry(self, window):
        return window_geometry(self.env["DISPLAY"], window)

    def shot(self):
        width, height, raw = screenshot(self.env["DISPLAY"])
        check((width, height) == (self.width, self.height), "screenshot has the wrong size")
        self.last_shot = raw
        return raw

    def save_last_shot(self, path):
        if self.last_shot:
            subprocess.run([CONVERT, "-size", "%dx%d" % (self.width, self.height),
                            "-depth", "8", "rgb:-", path], input=self.last_shot,
                           timeout=PATIENCE_S)

    def lit(self, raw, x0, y0, x1, y1, channels=(0, 1, 2)):
        """Fraction of pixels in the rectangle [x0, x1) x [y0, y1) with any of
        the given channels (0 red, 1 green, 2 blue) lit."""
        lit = 0
        for y in range(y0, y1):
            row = raw[(y * self.width + x0) * 3:(y * self.width + x1) * 3].translate(LIT_TABLE)
            bits = 0
            for channel in channels:
                bits |= int.from_bytes(row[channel::3], "big")
            lit += bin(bits).count("1")
        return lit / float((x1 - x0) * (y1 - y0))

    def press(self, window, key, times=1):
        """Separate presses in the program, each down and then up for a few of
        its idle passes, counted by the changes of the picture (it moves on
        every frame)."""
        press(self.env["DISPLAY"], window, *([key] * times))

    def quit(self, window, program):
        """Holds Esc until the program has ended."""
        press_until(self.env["DISPLAY"], window, "Escape", "the end of the program after Esc",
                    lambda: not program.running())

    def answer(self, box, key):
        """Types a key into a message box, which takes every key in turn."""
        tap(self.env["DISPLAY"], box, key)

    def close_request(self, window):
        """What a window manager sends for the close button."""
        close_request(self.env["DISPLAY"], window)


class Program:
    """One run of the .exe under Wine, in its own process group, with Wine's
    message-box trace (the texts of the boxes it shows) in a log file."""

    def __init__(self, screen, exe, folder, log_path, arguments=()):
        self.log_path = log_path
        env = dict(screen.env)
        env["WINEDEBUG"] = "-all,trace+msgbox"
        self.log = open(log_path, "w")
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", str(RUN_LIMIT_S), WINE_RUN, exe] + list(arguments),
            cwd=folder, env=env,
            stdout=subprocess.DEVNULL, stderr=self.log, start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def exit_code(self, timeout_s=PATIENCE_S):
        try:
            return self.process.wait(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            raise CheckFailure("the program did not end within %d s" % timeout_s)

    def box_texts(self):
        with open(self.log_path, errors="replace") as log:
            return re.findall(r'MSGBOX_OnInit L"(.*)"', log.read())

    def stop(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()


def banner_shown(screen, raw, x, y, width, height):
    """The banner lies across the middle half of the top of the picture: lit
    there, while the top corners beside it stay mostly dark."""
    banner = screen.lit(raw, x + width * 3 // 8, y + height // 20, x + width * 5 // 8,
                        y + height * 3 // 10)
    corner = screen.lit(raw, x, y + height // 20, x + width // 6, y + height // 6)
    return banner > 0.5 and corner < 0.25


def wait_for_frames(screen, program, x, y, width, height):
    def drawn():
        check(program.running(), "the program ended before drawing")
        return banner_shown(screen, screen.shot(), x, y, width, height)
    wait_until("the banner on screen", drawn, interval=0.05)


def fullscreen_draws(screen, exe, folder, log):
    """The program starts fullscreen on a 640 x 480 screen without a question,
    draws the banner with no caption bar, and Esc ends it with 0 without a
    box."""
    program = Program(screen, exe, folder, log)
    try:
        window = screen.window(TITLE, program)
        check(screen.geometry(window) == (0, 0, 640, 480),
              "the window is not fullscreen: %s" % (screen.geometry(window),))
        wait_for_frames(screen, program, 0, 0, 640, 480)
        check(not screen.find_windows(QUESTION_CAPTION), "the fullscreen question came up")
        check(screen.lit(screen.shot(), *CAPTION_STRIP) < 0.05,
              "the fullscreen window has a caption bar")
        screen.quit(window, program)
        code = program.exit_code()
        check(code == 0, "Esc ended with %d" % code)
        check(not program.box_texts(), "boxes shown: %s" % program.box_texts())
    finally:
        program.stop()
