"""The keys: Space switches the scene, the keypad's + and - size the
particles, the arrows spin the cube; a burst after a stall, a release with Alt
held, and keys tapped while the pictures load each act as typed."""

import os
import signal
import time

import show_driver as sd
from show_driver import check
from show_fixture import (LOGO_RGB, RISEN_FRAMES, SPIN_PASS_TOLERANCE, SPIN_STEADY_TOLERANCE,
                          below_banner, cube_rect, expect_steady_spin, is_cube, lit_share,
                          write_flat_pictures)


# Auto-repeat of a held key comes from the X server after about 0.66 s, then
# about 25 times a second: its own clock, not the show's.
REPEAT_WAIT_S = 0.45


def test_space(fx):
    """Space switches to the cube and back; holding it switches once."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    check(not is_cube(fx.settled_shot("space0")), "the show starts with the cube")
    fx.press(window, "space")
    check(is_cube(fx.settled_shot("space1")), "Space did not switch to the cube")
    fx.press(window, "space")
    check(not is_cube(fx.settled_shot("space2")), "Space did not switch back to the fountain")
    # Held for well over the auto-repeat delay: many key-down messages, one
    # toggle. The show draws a few frames before each look, so every repeat
    # the server has sent by then has been taken.
    sd.focus(fx.display, window)
    sd.key_down(fx.display, "space")
    try:
        fx.pace().wait(alive=fx.alive)
        for moment in range(4):
            time.sleep(REPEAT_WAIT_S)
            check(is_cube(fx.settled_shot("held%d" % moment)),
                  "holding Space toggled more than once (%.1f s)"
                  % (REPEAT_WAIT_S * (moment + 1)))
    finally:
        sd.key_up(fx.display, "space")
    check(is_cube(fx.settled_shot("released")), "releasing Space toggled again")
    fx.quit_with_escape(window)


def mean_lit(fixture, rect, count=6, frames_apart=25):
    """Lit share averaged over a few screenshots some frames apart: the
    fountain moves."""
    total = 0.0
    for _ in range(count):
        total += lit_share(fixture.settled_shot("lit"), rect)
        fixture.draw(frames_apart)
    return total / count


def test_particle_size(fx):
    """Keypad + grows the particles (more lit screen), keypad - shrinks them;
    the main keyboard's + and - do nothing. Ten presses of + take the half size
    from 1.5 to 2.5, twenty of - then down to 0.5."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    fx.wait_frames(RISEN_FRAMES)
    stage = below_banner(fx.settled_shot("size0"))
    base = mean_lit(fx, stage)
    fx.press(window, *(["plus"] * 3 + ["equal"] * 3 + ["minus"] * 3))
    main_keys = mean_lit(fx, stage)
    check(0.8 * base < main_keys < 1.25 * base,
          "the main keyboard's + and - changed the fountain (lit %.4f, was %.4f)"
          % (main_keys, base))
    fx.press(window, *(["KP_Add"] * 10))
    grown = mean_lit(fx, stage)
    check(grown > 1.4 * base, "keypad + did not grow the particles (lit %.4f, was %.4f)"
          % (grown, base))
    fx.press(window, *(["KP_Subtract"] * 20))
    shrunk = mean_lit(fx, stage)
    print("lit share below the banner: %.4f at the start, %.4f after the main keyboard's "
          "+ and -, %.4f after keypad + x10, %.4f after keypad - x20"
          % (base, main_keys, grown, shrunk))
    check(shrunk < 0.6 * base, "keypad - did not shrink the particles (lit %.4f, was %.4f)"
          % (shrunk, base))
    fx.quit_with_escape(window)


def motion(fx, frames=12):
    """How much of the cube's area changes over some frames."""
    first = fx.settled_shot("motion_a")
    fx.draw(frames)
    second = fx.settled_shot("motion_b")
    return sd.difference(first, second, *cube_rect(first))


def test_spin(fx):
    """The arrows change the cube's spin by 0.01 degrees a frame on every idle
    pass they are held: Up and Left slow it (past zero it turns back), Down sets
    it turning again, and the picture follows."""
    # A logo of squares, so that turning shows inside each face too.
    write_flat_pictures(fx, logo=lambda x, y: LOGO_RGB if (x // 8 + y // 8) % 2
                        else (230, 230, 230))
    fx.screen(640, 480)
    # 25 frames a second at most, so that the picture of a turning cube differs
    # between screenshots a dozen frames apart.
    fx.start(frame_delay_us=40000)
    window = fx.window()
    fx.press(window, "space")
    turning = motion(fx)
    check(turning > 0.05, "the cube does not turn at its start speeds (%.3f)" % turning)
    # A key acts for however many passes go by until its release arrives, which
    # a busy machine stretches: so each change is read from the show's own spin
    # steps and must be whole steps of 0.01, at least half of those asked for.
    fx.hold(window, "Up", 40)
    fx.hold(window, "Left", 60)
    resting = expect_steady_spin(fx, "after Up and Left")
    expect_steps(0.4, resting[0], -1, 40, "Up, about X")
    expect_steps(0.6, resting[1], -1, 60, "Left, about Y")
    fx.hold(window, "Down", 50)
    again = expect_steady_spin(fx, "after Down")
    expect_steps(resting[0], again[0], 1, 50, "Down, about X")
    check(abs(again[1] - resting[1]) < SPIN_STEADY_TOLERANCE,
          "Down changed the spin about Y (%.4f, was %.4f)"
          % (again[1], resting[1]))
    if abs(again[0]) > 0.2:
        turning_again = motion(fx)
        check(turning_again > 0.03, "the picture does not show the cube turning at %.4f "
              "degrees a frame about X (%.3f)" % (again[0], turning_again))
    fx.quit_with_escape(window)


def expect_steps(before, after, sign, asked, what):
    """The spin moved from `before` to `after` by whole steps of 0.01 degrees a
    frame in the direction `sign`, at least half as many as the passes asked."""
    steps = (after - before) / 0.01 * sign
    print("spin: %s %.4f -> %.4f, %.2f steps (%d passes asked)" % (what, before, after, steps,
                                                                  asked))
    check(abs(steps - round(steps)) < SPIN_PASS_TOLERANCE / 0.01,
          "%s changed the spin by %.2f steps of 0.01, not a whole number" % (what, steps))
    check(round(steps) >= asked // 2, "%s changed the spin by only %.2f steps of 0.01 in %d "
          "passes" % (what, steps, asked))


def start_cube(fx):
    """The show on a 640 x 480 screen, switched to the cube, its frames and spin
    counted; returns its window."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    fx.press(window, "space")
    fx.draw(5)
    return window


# Taps in the burst after a stall: 20,002 key events, forty times the queue the
# show once had. SDL's X reader takes time that grows with the square of a
# burst (it looks through every queued event for each release), about 3 s for
# this one on an idle machine and several times that under load.
BURST_TAPS = 10000
BURST_PATIENCE_S = 5 * sd.PATIENCE_S


def test_key_burst(fx):
    """A stall, then a burst of key events in one go (the show stopped with
    SIGSTOP while Up goes down, thousands of taps of Left and Right follow and
    Up goes up; then SIGCONT): every one arrives, so afterwards no arrow is
    held and the spin speeds are steady, and one Esc ends the show with 0."""
    window = start_cube(fx)
    sd.focus(fx.display, window)
    os.kill(fx.show.pid, signal.SIGSTOP)
    try:
        fx.probe("burst", "Up", str(BURST_TAPS), "Left", "Right")
    finally:
        os.kill(fx.show.pid, signal.SIGCONT)
    expect_steady_spin(fx, "after the burst", patience=BURST_PATIENCE_S)
    fx.quit_with_escape(window)


def test_release_with_alt(fx):
    """Up down, Alt down, Up up, Alt up: Up's release comes as a system key
    (Alt is held), and it still releases Up: the spin speed is steady
    afterwards."""
    window = start_cube(fx)
    sd.focus(fx.display, window)
    pace = fx.pace()
    # Each step stays for a few idle passes, so that the show sees Up held.
    for action, key in (("keydown", "Up"), ("keydown", "alt"), ("keyup", "Up"),
                        ("keyup", "alt")):
        sd.x_tool(fx.display, ["xdotool", action, key])
        pace.wait(alive=fx.alive)
    speed_x, _ = expect_steady_spin(fx, "after Up was released with Alt held")
    check(speed_x < 0.4 - SPIN_STEADY_TOLERANCE,
          "holding Up did not slow the spin about X (%.4f degrees a frame)" % speed_x)
    fx.quit_with_escape(window)


# ------------------------------------------------------------ keys tapped in a load
#
# A disk so slow that the user types while the pictures load: the read gate
# holds every picture read until the case lets it go, so the keys are surely
# pressed and released before the show's first idle pass.

# Idle passes after which an Esc that acted would long have ended the show.
LOST_TAP_PASSES = 100

# Half the particles' half size after one tap of keypad +, and how far the
# width of a particle's quad may lie from twice it (single-precision corners).
TAPPED_HALF_SIZE = 1.6
HALF_SIZE_TOLERANCE = 0.01


def start_held_in_load(fx):
    """The show on a 640 x 480 screen with its picture reads held: returns its
    window and the gate once it waits inside its load, its window shown."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    gate = os.path.join(fx.workdir, "gate")
    fx.start(read_gate=gate)
    window = sd.find_show_window(fx.display, fx.show,
                                 drawing=lambda: os.path.exists(gate + ".held"))
    return window, gate


def tap_during_load(fx, window, gate, *keys):
    """Taps the keys (each pressed and released at once) while the show is
    held in its load, then lets the load go on."""
    sd.tap(fx.display, window, *keys)
    check(fx.alive() and fx.frames() == 0 and fx.passes() == 0,
          "the show got past its load before the gate opened")
    with open(gate, "w"):
        pass


def test_tap_escape_during_load(fx):
    """Esc tapped while the pictures load: the show's first idle pass ends it
    with exit code 0, without presenting a frame."""
    window, gate = start_held_in_load(fx)
    tap_during_load(fx, window, gate, "Escape")
    sd.wait_until("the show ending or going on for %d idle passes" % LOST_TAP_PASSES,
                  lambda: not fx.alive() or fx.passes() >= LOST_TAP_PASSES)
    check(not fx.alive(), "Esc tapped during the load was lost: the show went on for %d idle "
          "passes" % fx.passes())
    fx.expect_exit(0, what="the show after Esc tapped during the load")
    check(fx.passes() == 0, "the show presented %d frames after Esc" % fx.passes())


def test_taps_during_load(fx):
    """Space, keypad + and Up tapped while the pictures load: once the show
    runs each has acted once: the cube shows, its spin about X is one step of
    0.01 degrees a frame below 0.4, and in the fountain the particles' half
    size is 1.6."""
    window, gate = start_held_in_load(fx)
    tap_during_load(fx, window, gate, "space", "KP_Add", "Up")
    lost = []
    if not is_cube(fx.settled_shot("tapped")):
        lost.append("Space (no cube)")
        fx.press(window, "space")  # the cube, to read its spin
    speed_x, speed_y = expect_steady_spin(fx, "after the taps")
    if abs(speed_x - 0.39) > SPIN_PASS_TOLERANCE or abs(speed_y - 0.6) > SPIN_PASS_TOLERANCE:
        lost.append("Up (spin %.4f, %.4f degrees a frame, not 0.39, 0.6)" % (speed_x, speed_y))
    fx.press(window, "space")
    fx.draw()
    half_size = fx.particle_half_size()
    print("after the taps: spin %.4f, %.4f degrees a frame; particle half size %.4f"
          % (speed_x, speed_y, half_size))
    if abs(half_size - TAPPED_HALF_SIZE) > HALF_SIZE_TOLERANCE:
        lost.append("keypad + (half size %.4f, not %.1f)" % (half_size, TAPPED_HALF_SIZE))
    check(not lost, "keys tapped during the load did not act once: %s" % "; ".join(lost))
    fx.quit_with_escape(window)
