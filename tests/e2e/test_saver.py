"""The screen saver: the X screen saver held off while the show runs, and the
show as a screen saver itself, drawing into a window another program made
(--window-id, --root), ended by that window's end or by SIGTERM; the daemon
case runs the real xscreensaver as a throw-away user, since it launches no
saver as root."""

import os
import re
import shutil
import signal
import subprocess

import show_driver as sd
from show_driver import CheckFailure, check
from show_fixture import (SAVER_TIMEOUT_S, SETTLE_FRAMES, banner_span_or_none, below_banner,
                          check_banner_centred, children_of, copy_default_pictures,
                          expect_no_question, expect_quiet, lit_share, processes_in,
                          saver_state, write_flat_pictures)


def test_screensaver(fx):
    """While the show runs the X screen saver stays off after the server has
    been idle past its timeout; after the show has ended it starts."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    sd.x_tool(fx.display, ["xset", "s", str(SAVER_TIMEOUT_S), "0"])
    fx.start()
    window = fx.window()
    # The server's idle time is its own clock: once it is well past the
    # timeout, the saver would be on unless the show holds it off.
    idle_enough = (SAVER_TIMEOUT_S + 1) * 1000
    state = sd.wait_until("the server idle for %d ms" % idle_enough,
                          lambda: (lambda st: st if st[1] >= idle_enough else None)(
                              saver_state(fx)), interval=0.1)[0]
    check(state == "off", "the screen saver is %s while the show runs" % state)
    fx.quit_with_escape(window)
    sd.wait_until("the screen saver starting after the show ended",
                  lambda: saver_state(fx)[0] == "on", interval=0.1)


# ------------------------------------------------------------ the show as a saver

SAVER_SCREEN = (1280, 800)
HOST_SIZE = (1024, 600)
HOST_RESIZED = (800, 480)

# An id no client of a fresh server holds (each client's ids start at a
# multiple of 0x200000, and a case's few clients stay far below this).
ABSENT_WINDOW = "0x1ffffff0"


class HostWindow:
    """A window of another program (host_window.cpp), at the screen's corner."""

    def __init__(self, fx, width, height):
        self.process = subprocess.Popen([fx.paths.host_window, str(width), str(height)],
                                        env=sd.display_env(fx.display), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, start_new_session=True)
        fx.processes.append(self.process)
        self.id = self.process.stdout.readline().strip()
        check(self.id.startswith("0x"), "the host window did not come: %r" % self.id)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        check(answer == "ok", "the host window answered %r to %r" % (answer, line))


def top_level_windows(fx):
    """The ids of the root window's children that are mapped."""
    out = sd.x_tool(fx.display, ["xwininfo", "-root", "-children"]).stdout
    mapped = set()
    for window in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M):
        state = sd.x_tool(fx.display, ["xwininfo", "-id", window], check=False).stdout
        if "IsViewable" in state:
            mapped.add(int(window, 16))
    return mapped


def window_properties(fx, window):
    """The window's properties as xprop lists them."""
    return sd.x_tool(fx.display, ["xprop", "-id", window]).stdout


def expect_fills(image, width, height, what):
    """The picture fills the area width x height at the screen's corner: the
    banner is centred in it at its scale, and nothing is drawn outside it."""
    check_banner_centred(sd.crop(image, (0, 0, width, height)), what)
    screen_width, screen_height, _ = image
    for rect in ((width, 0, screen_width, screen_height), (0, height, width, screen_height)):
        if rect[0] < rect[2] and rect[1] < rect[3]:
            check(lit_share(image, rect) == 0, "%s: the show drew outside its window (%s)"
                  % (what, rect,))


def wait_for_fill(fx, width, height, what):
    """Waits until a screenshot shows the picture filling width x height."""
    def fills():
        try:
            expect_fills(fx.settled_shot("fill"), width, height, what)
            return True
        except CheckFailure:
            return False
    sd.wait_until("%s: the picture filling %d x %d" % (what, width, height), fills)
    expect_fills(fx.settled_shot("fill"), width, height, what)


def test_saver_window_id(fx):
    """--window-id on a 1024 x 600 window of another program: no question, no
    mode change, no window of its own, the window's properties and the
    cursor as they were, no guardian process and the screen saver let run;
    the picture fills the window, follows it to 800 x 480, and the show ends
    with 0 and says nothing when the window is destroyed."""
    write_flat_pictures(fx)
    fx.screen(*SAVER_SCREEN)
    host = HostWindow(fx, *HOST_SIZE)
    windows_before = top_level_windows(fx)
    properties_before = window_properties(fx, host.id)
    sd.x_tool(fx.display, ["xdotool", "mousemove", "100", "100"])
    cursor_before = fx.probe("cursor")
    fx.start(arguments=["--window-id", host.id])
    fx.wait_frames(SETTLE_FRAMES)
    expect_fills(fx.settled_shot("window_id"), HOST_SIZE[0], HOST_SIZE[1], "--window-id")
    expect_no_question(fx)
    fx.expect_mode_unchanged()
    check(top_level_windows(fx) == windows_before,
          "the show mapped a window of its own: %s beside %s"
          % (top_level_windows(fx) - windows_before, windows_before))
    check(fx.probe("cursor") == cursor_before,
          "the cursor changed from %s to %s" % (cursor_before, fx.probe("cursor")))
    check(not children_of(fx.show.pid), "the saver started processes %s (a mode guardian?)"
          % children_of(fx.show.pid))
    check(window_properties(fx, host.id) == properties_before,
          "the show changed the window's properties from %r to %r"
          % (properties_before, window_properties(fx, host.id)))
    host.command("resize %d %d" % HOST_RESIZED)
    wait_for_fill(fx, HOST_RESIZED[0], HOST_RESIZED[1], "after the resize")
    # Last, as it blanks the screen: the X screen saver starts while the show runs.
    sd.x_tool(fx.display, ["xset", "s", str(SAVER_TIMEOUT_S), "0"])
    sd.wait_until("the X screen saver starting while the saver runs",
                  lambda: saver_state(fx)[0] == "on", interval=0.1)
    check(fx.alive(), "the show ended with the X screen saver")
    host.command("destroy")
    fx.expect_exit(0, what="the show after its window was destroyed")
    expect_quiet(fx)


def test_saver_bad_window(fx):
    """A window id that names no window, given or named by the daemon's
    variable: one line on stderr, exit code 1, nothing shown."""
    copy_default_pictures(fx.paths, fx.workdir)
    fx.screen(640, 480)
    for arguments, env in ((["--window-id", ABSENT_WINDOW], {}),
                           (["--window-id", str(int(ABSENT_WINDOW, 16))], {}),
                           (["--root"], {"XSCREENSAVER_WINDOW": ABSENT_WINDOW})):
        what = "%s %s" % (" ".join(arguments), env)
        fx.start(arguments=arguments, env_changes=env)
        fx.expect_exit(1, what=what)
        out, err = fx.show.communicate(timeout=sd.PATIENCE_S)
        lines = err.decode(errors="replace").splitlines()
        check(not out and len(lines) == 1 and lines[0].startswith("tembrolis: ")
              and ABSENT_WINDOW in lines[0],
              "%s: the show printed %r and %r, not one line naming the window"
              % (what, out, err))
        check(fx.frames() == 0, "%s: the show drew %d frames" % (what, fx.frames()))


def test_saver_root_sigterm(fx):
    """--root without the daemon's variable draws over the whole root window;
    SIGTERM ends it with 0, no process of it left."""
    write_flat_pictures(fx)
    width, height = 1024, 768
    fx.screen(width, height)
    fx.start(arguments=["--root"])
    fx.wait_frames(SETTLE_FRAMES)
    expect_fills(fx.settled_shot("root"), width, height, "--root")
    fx.show.send_signal(signal.SIGTERM)
    fx.expect_exit(0, what="the show after SIGTERM")
    fx.expect_nothing_left("after SIGTERM")
    expect_quiet(fx)


def xscreensaver_available():
    return all(shutil.which(tool) for tool in ("xscreensaver", "xscreensaver-command"))


def test_saver_xscreensaver(fx):
    """The real xscreensaver daemon with the show as its one saver: activated,
    the root window shows the banner centred and the fountain below it, the
    mode is as it was and no box came; deactivated, the show's process ends
    at once and nothing of it is left."""
    check(xscreensaver_available(), "xscreensaver is not installed")
    width, height = 1024, 768
    fx.screen(width, height)
    os.chmod(fx.workdir, 0o755)
    write_flat_pictures(fx)
    binary = os.path.join(fx.workdir, "tembrolis-binary")
    shutil.copy(fx.paths.binary, binary)
    saver = os.path.join(fx.workdir, "tembrolis")
    with open(saver, "w") as script:
        script.write("#!/bin/sh\ncd '%s' && exec '%s' \"$@\"\n" % (fx.workdir, binary))
    os.chmod(saver, 0o755)
    user = "tbs%d" % os.getpid()
    as_user = []
    if os.getuid() == 0:
        subprocess.run(["useradd", "-m", user], check=True, timeout=sd.PATIENCE_S)
        as_user = ["runuser", "-u", user, "--"]
        home = "/home/" + user
    else:
        home = os.path.join(fx.workdir, "home")
        os.mkdir(home)
    try:
        with open(os.path.join(home, ".xscreensaver"), "w") as settings:
            settings.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\n"
                           "splash: False\nprograms: \\\n  GL: %s --root \\n\n" % saver)
        if as_user:
            shutil.chown(os.path.join(home, ".xscreensaver"), user)
        env = ["env", "HOME=" + home, "DISPLAY=" + fx.display,
               "DBUS_SESSION_BUS_ADDRESS=disabled:"]
        with open(os.path.join(fx.workdir, "xscreensaver.log"), "w") as log:
            fx.processes.append(subprocess.Popen(
                as_user + env + ["xscreensaver", "-no-splash", "-verbose"], stdout=log,
                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True))

        def command(word):
            return subprocess.run(as_user + env + ["xscreensaver-command", word],
                                  capture_output=True, timeout=sd.PATIENCE_S).returncode == 0
        sd.wait_until("the daemon answering", lambda: command("-time"), interval=0.2)
        check(command("-activate"), "xscreensaver-command -activate failed")
        sd.wait_until("the show running as the saver", lambda: processes_in(fx.workdir))

        def shows_the_show():
            image = fx.shot("xscreensaver")
            span = banner_span_or_none(image)
            if span is None or abs((span[0] + span[1] + 1) / 2 - width / 2) > 3:
                return False
            return lit_share(image, below_banner(image)) > 0.001
        sd.wait_until("the banner centred above the fountain on the root window",
                      shows_the_show, interval=0.2)
        fx.expect_mode_unchanged()
        expect_no_question(fx)
        check(command("-deactivate"), "xscreensaver-command -deactivate failed")
        sd.wait_until("the show's process ending after -deactivate",
                      lambda: not processes_in(fx.workdir), timeout=5)
        command("-exit")
    finally:
        for process in fx.processes[1:]:
            sd.stop_process(process)
        del fx.processes[1:]
        if as_user:
            subprocess.run(["userdel", "-r", "-f", user], capture_output=True,
                           timeout=sd.PATIENCE_S)
