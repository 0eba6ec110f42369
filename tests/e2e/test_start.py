"""Start and the question: the show's first picture, fullscreen where the
screen offers 640 x 480 and the question where it does not, the ways a window
manager or a signal ends it, and the installed show started as its launcher
starts it."""

import os
import signal

import pytest
import show_driver as sd
from show_driver import CLOSE_CAPTION, QUESTION_CAPTION, check
from show_fixture import (BANNER_RGB, DECLINED_EXIT_CODE, RISEN_FRAMES, answer_question,
                          copy_default_pictures, expect_windowed_show, install_stage, lit_share,
                          scene_col, scene_row, write_flat_pictures)


def test_start(fx):
    """Default pictures: the titled window shows the banner above the fountain,
    prints nothing, and Esc ends it with 0."""
    copy_default_pictures(fx.paths, fx.workdir)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    fx.wait_frames(RISEN_FRAMES)
    image = fx.settled_shot("start")
    width, height, _ = image
    left, right = scene_col(width, height, -9), scene_col(width, height, 9)
    banner = (left, 0, right, scene_row(height, 6))
    stage = (0, scene_row(height, 3), width, height)
    outside = (0, 0, scene_col(width, height, -11), scene_row(height, 6))
    banner_mean = sd.region_stats(image, *banner)[0]
    outside_mean = sd.region_stats(image, *outside)[0]
    check(banner_mean > 25 and banner_mean > outside_mean + 15,
          "no banner in the upper part (mean %.1f there, %.1f beside it)"
          % (banner_mean, outside_mean))
    fountain = lit_share(image, stage)
    check(0.01 < fountain < 0.8, "no fountain below the banner (lit share %.3f)" % fountain)
    fx.quit_with_escape(window)
    out, err = fx.show.communicate(timeout=sd.PATIENCE_S)
    check(not out and not err, "the show printed something: %r %r" % (out[:200], err[:200]))


def test_fullscreen(fx):
    """On a 640 x 480 screen the window covers it all and hides the cursor."""
    write_flat_pictures(fx)
    fx.screen(640, 480, 16)
    fx.start()
    window = fx.window()
    geometry = sd.window_geometry(fx.display, window)
    check(geometry == (0, 0, 640, 480), "the window is at %s, not covering the screen"
          % (geometry,))
    sd.focus(fx.display, window)
    cursor = fx.probe("cursor")
    check(cursor.startswith("hidden"), "the cursor is %s over the fullscreen window" % cursor)
    image = fx.settled_shot("fullscreen")
    check(sd.colour_share(image, (0, 0, 640, 480), BANNER_RGB, 48) > 0.05,
          "the banner is not on the screen")
    fx.quit_with_escape(window)


def test_windowed_yes(fx):
    """No 640 x 480 mode: the question comes; Yes runs in a 640 x 480 window
    (outer size, frame included) with the cursor shown."""
    write_flat_pictures(fx)
    fx.screen(1024, 768, 24, window_manager=True)
    fx.start()
    answer_question(fx, "Return")
    window = fx.window()
    expect_windowed_show(fx, window, "windowed")
    fx.quit_with_escape(window)


def test_windowed_no(fx):
    """No 640 x 480 mode, answered No: "Program Will Now Close." and exit 1.
    Escape does nothing to the question, as on Windows; the No button answers."""
    write_flat_pictures(fx)
    fx.screen(1024, 768)
    fx.start()
    question = sd.find_message_box(fx.display, QUESTION_CAPTION)
    sd.tap(fx.display, question, "Escape")
    # The box takes its events in turn: once it has redrawn No under the
    # pointer that came after Escape, it has taken Escape too.
    sd.hover_box_button(fx.display, question, 1)
    check(CLOSE_CAPTION not in sd.window_captions(fx.display) and
          sd.message_boxes(fx.display, QUESTION_CAPTION), "Escape answered the question")
    sd.click_box_button(fx.display, question, 1)
    box = sd.find_message_box(fx.display, CLOSE_CAPTION)
    check(sd.TITLE not in sd.window_captions(fx.display),
          "a show window exists although the user said No")
    sd.tap(fx.display, box, "Return")
    fx.expect_exit(DECLINED_EXIT_CODE, what="the show after No")
    check(fx.frames() == 0, "the show drew %d frames although the user said No" % fx.frames())
    fx.expect_mode_unchanged()


def test_close(fx):
    """A window manager's close request (WM_DELETE_WINDOW) ends the show with 0."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    sd.close_request(fx.display, window)
    fx.expect_exit(0, what="the show after the close request")
    fx.expect_mode_unchanged()


def test_no_session_bus(fx):
    """Without a session bus the show starts none: libdbus's dbus-launch
    --autolaunch (whose bus would outlive the show) is never run. A stand-in
    dbus-launch first on PATH notes any run; libdbus tries it when the real
    one is not installed (dbus-x11 is no test dependency)."""
    write_flat_pictures(fx)
    tools = os.path.join(fx.workdir, "tools")
    os.mkdir(tools)
    ran = os.path.join(fx.workdir, "dbus-launch-ran")
    launcher = os.path.join(tools, "dbus-launch")
    with open(launcher, "w") as script:
        script.write("#!/bin/sh\necho \"$@\" >> '%s'\nexit 1\n" % ran)
    os.chmod(launcher, 0o755)
    runtime = os.path.join(fx.workdir, "runtime")  # no user bus in it
    os.mkdir(runtime, 0o700)
    fx.screen(640, 480)
    fx.start(env_changes={"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": runtime,
                          "PATH": tools + os.pathsep + os.environ.get("PATH", "")})
    window = fx.window()
    fx.draw()
    fx.quit_with_escape(window)
    check(not os.path.exists(ran), "the show ran dbus-launch %s"
          % (open(ran).read().strip() if os.path.exists(ran) else ""))


@pytest.mark.parametrize("signum, expected_code", [
    (signal.SIGTERM, 0),
    (signal.SIGINT, 0),
    (signal.SIGABRT, -signal.SIGABRT),
], ids=["sigterm", "sigint", "abort"])
def test_signal(fx, signum, expected_code):
    """A signal to the running show: SIGINT and SIGTERM end it like a close
    request (exit 0), a fatal one kills it by that signal; the screen mode is
    as before either way."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start()
    fx.window()
    fx.draw()  # in its loop, past every set-up step
    os.kill(fx.show.pid, signum)
    fx.expect_exit(expected_code, what="the show after %s" % signal.Signals(signum).name)
    fx.expect_mode_unchanged()


def test_install(fx):
    """cmake --install into a staging folder: the program, its pictures, an
    icon and a valid launcher that starts the show in the pictures' folder."""
    stage, launcher = install_stage(fx)
    entry = sd.desktop_entry(launcher)
    icon = os.path.join(stage, "usr/share/icons/hicolor/scalable/apps",
                        entry.get("Icon", "") + ".svg")
    check(os.path.isfile(icon), "the launcher's icon %r is not installed" % entry.get("Icon"))
    program = stage + entry["Exec"].split()[0]
    folder = stage + entry.get("Path", "")
    check(os.access(program, os.X_OK), "the launcher's program %s is not installed" % program)
    for name in sd.PICTURES:
        check(os.path.isfile(os.path.join(folder, name)),
              "%s is not in the launcher's folder %s" % (name, entry.get("Path")))
    # Started as the launcher starts it, the installed show runs.
    fx.screen(640, 480)
    fx.start(binary=program, folder=folder)
    fx.quit_with_escape(fx.window())
