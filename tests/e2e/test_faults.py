"""Faults from outside the show: damaged pictures, standard descriptors closed
by the launcher, the X server dying under the show, signals at the question."""

import os
import signal

import pytest
import show_driver as sd
from show_driver import CLOSE_CAPTION, QUESTION_CAPTION, check
from show_fixture import (DECLINED_EXIT_CODE, PICTURE_REASONS, answer_question,
                          copy_default_pictures, write_flat_pictures)


@pytest.mark.parametrize("name, damage", [
    (picture, damage) for picture in sd.PICTURES for damage in PICTURE_REASONS],
    ids=["%s_%s" % (damage, picture.split(".")[0].lower())
         for picture in sd.PICTURES for damage in PICTURE_REASONS])
def test_damaged_picture(fx, name, damage):
    """A picture missing, not a BMP or cut short: exit code 1 before any frame,
    one line on stderr that names it and why, screen mode as before."""
    copy_default_pictures(fx.paths, fx.workdir)
    path = os.path.join(fx.workdir, name)
    if damage == "missing":
        os.remove(path)
    elif damage == "garbage":
        with open(path, "wb") as out:
            out.write(b"\x13\x37garbage")
    else:
        with open(path, "rb") as picture:
            data = picture.read()
        with open(path, "wb") as out:
            out.write(data[:54 + (len(data) - 54) // 3])
    fx.screen(640, 480)
    fx.start()
    fx.expect_exit(1, what="the show with %s %s" % (damage, name))
    # At once: the pictures are loaded before the first frame.
    check(fx.frames() == 0, "the show drew %d frames before giving up on %s %s"
          % (fx.frames(), damage, name))
    fx.expect_mode_unchanged()
    out = fx.show.stdout.read().decode(errors="replace")
    err = fx.show.stderr.read().decode(errors="replace")
    check(out == "", "the show wrote to stdout: %r" % out)
    want = "tembrolis: %s: %s\n" % (name, PICTURE_REASONS[damage])
    check(err == want, "the show wrote %r to stderr, expected %r" % (err, want))


# ------------------------------------------------------------ closed descriptors
#
# A launcher may start the show with standard output or error closed. The
# show's own descriptors must never take those numbers, or what it writes there
# lands in its X connection.

CLOSED_STANDARD = {"stdout": (1,), "stderr": (2,), "both": (1, 2)}
MISSING_BANNER_LINE = "tembrolis: Ombrel.bmp: %s\n" % PICTURE_REASONS["missing"]


def expect_closed_on_null(fx, closed, when):
    for descriptor in closed:
        target = os.readlink("/proc/%d/fd/%d" % (fx.show.pid, descriptor))
        check(target == "/dev/null", "%s the show's descriptor %d is %s, not /dev/null"
              % (when, descriptor, target))


@pytest.mark.parametrize("name", CLOSED_STANDARD)
def test_closed_run(fx, name):
    """Started with stdout, stderr or both closed: the closed descriptors are
    /dev/null while the show runs, and Esc ends it with 0."""
    closed = CLOSED_STANDARD[name]
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start(closed=closed)
    window = fx.window()
    expect_closed_on_null(fx, closed, "while it runs")
    fx.quit_with_escape(window)


@pytest.mark.parametrize("name", CLOSED_STANDARD)
def test_closed_missing_picture(fx, name):
    """Started with stdout, stderr or both closed and its banner missing: the
    closed descriptors are /dev/null in the load, exit code 1 comes in time,
    with the error line where stderr is open."""
    closed = CLOSED_STANDARD[name]
    write_flat_pictures(fx)
    fx.screen(640, 480)
    # The particle is read first: held there, the show has opened its
    # window and both its X connections.
    os.remove(os.path.join(fx.workdir, "Ombrel.bmp"))
    gate = os.path.join(fx.workdir, "gate")
    fx.start(read_gate=gate, closed=closed)
    sd.wait_until("the show held in its load", lambda: os.path.exists(gate + ".held"))
    expect_closed_on_null(fx, closed, "in the load")
    with open(gate, "w"):
        pass
    fx.expect_exit(1, what="the show without its banner, %s closed" % name)
    out = fx.show.stdout.read().decode(errors="replace")
    err = fx.show.stderr.read().decode(errors="replace")
    check(1 in closed or out == "", "the show wrote to stdout: %r" % out)
    check(2 in closed or err == MISSING_BANNER_LINE,
          "the show wrote %r to stderr, expected %r" % (err, MISSING_BANNER_LINE))


def open_until(fx, state):
    """Starts the show and brings it to a state: 'fullscreen' on a 640 x 480
    screen, 'question' (the fullscreen question up) or 'windowed' (answered
    Yes) on 1024 x 768."""
    write_flat_pictures(fx)
    if state == "fullscreen":
        fx.screen(640, 480)
        fx.start()
        fx.window()
        fx.draw()
        return
    fx.screen(1024, 768)
    fx.start()
    if state == "question":
        sd.find_message_box(fx.display, QUESTION_CAPTION)
    else:
        answer_question(fx, "Return")
        fx.window()
        fx.draw()


# Idle passes the show may begin after its X server has died: the one under
# way, whose swap meets the dead connection, and one that was starting.
PASSES_AFTER_LOSS = 2


@pytest.mark.parametrize("state", ["fullscreen", "windowed", "question"])
def test_display_lost(fx, state):
    """The X server is killed under the show (fullscreen, in a window or at the
    question): it ends at once (at most the idle pass under way) with exit
    code 1 and one line on stderr."""
    open_until(fx, state)
    check(fx.alive(), "the show ended before its display went away")
    passes = fx.passes()
    fx.xvfb.kill()  # the X server dies
    fx.expect_exit(1, what="the show without its display")
    check(fx.passes() - passes <= PASSES_AFTER_LOSS,
          "the show went on for %d idle passes after its display went away"
          % (fx.passes() - passes))
    _, err = fx.show.communicate(timeout=sd.PATIENCE_S)
    lines = err.decode(errors="replace").splitlines()
    check(len(lines) == 1 and "display" in lines[0] and "lost" in lines[0],
          "the show did not say in one line that the display was lost: %r" % lines[:5])


@pytest.mark.parametrize("signum, expected_code", [
    (signal.SIGTERM, DECLINED_EXIT_CODE),
    (signal.SIGINT, DECLINED_EXIT_CODE),
    (signal.SIGKILL, -signal.SIGKILL),
], ids=["sigterm", "sigint", "sigkill"])
def test_signal_at_question(fx, signum, expected_code):
    """A signal while the fullscreen question is up: the show ends (SIGTERM and
    SIGINT as if answered No, SIGKILL killed) before any frame, the box goes
    with it and no other comes; the mode is as before."""
    open_until(fx, "question")
    os.kill(fx.show.pid, signum)
    fx.expect_exit(expected_code,
                   what="the show after %s at the question" % signal.Signals(signum).name)
    sd.wait_until("the question going after the show ended",
                  lambda: QUESTION_CAPTION not in sd.window_captions(fx.display))
    check(CLOSE_CAPTION not in sd.window_captions(fx.display),
          "a further box came after %s" % signal.Signals(signum).name)
    check(fx.frames() == 0, "the show drew %d frames after %s at the question"
          % (fx.frames(), signal.Signals(signum).name))
    fx.expect_mode_unchanged()
