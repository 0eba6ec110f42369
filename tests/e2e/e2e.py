#!/usr/bin/env python3
"""End-to-end cases of the real tembrolis program: each case gets its own Xvfb
screen, its own folder of pictures and a hard time limit, and drives the
program with real X key presses; screenshots are probed for what the user
would see. One case per run, named with --case; --list prints them all.

The show has no clock and the machine may be slow or busy, so no case waits a
fixed time and then looks. The program always runs with the frame pacer
preloaded, which counts its frames and idle passes: a case waits for the show
to have drawn so many frames after an action (Fixture.draw), keys are held for
a number of idle passes (Fixture.press), and every wait has a generous deadline
that ends as soon as the thing happens. A new case is a function of the
fixture added to CASES.

Like every user of the show driver, it runs with tools/ on PYTHONPATH
(PYTHONPATH=tools tests/e2e/e2e.py --list from the top of the tree).
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import show_driver as sd
from show_driver import CLOSE_CAPTION, QUESTION_CAPTION, CheckFailure, check

# A refused display mode answered with No ends the program with this code.
DECLINED_EXIT_CODE = 1
# A hang guard only: every wait inside a case ends by itself long before.
CASE_TIME_LIMIT = 600  # seconds; CTest's own limit is set a little higher
NO_640_CONFIG = "dummy-1024-no-640.conf"  # desktop 1024 x 768; no 640 x 480
# A crash signal left the mode switched in about a quarter of the runs when the
# show restored it from its signal handler; ten runs each catch such a fault
# (0.75 ** 10 < 6 %, for the three signals together well under 1 %).
CRASH_RUNS = 10
# Frames after which a picture follows everything sent before the wait began:
# the second of them is drawn by a pass that took those messages (the count
# rises at the start of a frame), and it has been presented once the third
# begins.
SETTLE_FRAMES = 3
# Frames after which the fountain has spread out: every particle has risen,
# fallen back and started again at least once.
RISEN_FRAMES = 500

# The frames the grabber keeps to compare a paced run with an unpaced one:
# every 50th, six of them.
GRAB_EVERY = 50
GRAB_FRAMES = 6

# Colours of the fixture pictures that make probes exact: a flat particle, a
# flat banner and a flat logo, each easy to tell apart on screen.
PARTICLE_RGB = (200, 90, 0)
BANNER_RGB = (40, 60, 220)
LOGO_RGB = (0, 210, 40)


# ------------------------------------------------------------------ fixture


class Fixture:
    """Everything one case started: the display, the window manager, the show,
    its folder. close() ends every process group that is still there."""

    # Frames, live heap bytes, the cube's last X and Y spin steps (doubles),
    # idle passes and the last quad's width (a double), as frame_pacer.cpp lays
    # them out.
    COUNTER_FORMAT = "<QQddQd"

    def __init__(self, args, workdir):
        self.args = args
        self.workdir = workdir
        self.processes = []
        self.leftovers = []  # lock files and folders to remove at the end
        self.display = None
        self.show = None
        self.counter_path = os.path.join(workdir, "frames.bin")
        self.heap_log_path = os.path.join(workdir, "heap.bin")

    def screen(self, width, height, depth=24, window_manager=False):
        self.xvfb = sd.start_xvfb(width, height, depth)
        self.display = self.xvfb.display
        self.processes.append(self.xvfb)
        if window_manager:
            self.processes.append(sd.start_window_manager(self.display))
        self.mode_before = self.screen_mode()
        return self.display

    def real_screen(self, config, depth=None, log_name="xorg"):
        """A fresh Xorg (dummy driver) server: a desktop whose mode really
        switches. config names a file in tests/e2e/xorg/."""
        xorg = sd.start_xorg(config, os.path.join(self.workdir, log_name + ".log"), depth)
        self.display = xorg.display
        self.processes.append(xorg)
        self.mode_before = self.screen_mode()
        return self.display

    def runtime_dir(self):
        """A private runtime folder for a Wayland compositor. It must lie outside
        /tmp, which the compositor's namespace replaces, wherever the checkout
        and its build folder are: /var/tmp is the system's other folder for
        temporary files."""
        path = tempfile.mkdtemp(prefix="tembrolis-e2e-%s-" % self.args.case, dir="/var/tmp")
        self.leftovers.append(path)
        return path

    def screen_mode(self):
        return self.probe("screen")

    def wait_for_mode(self, expected, what):
        """Waits until the screen runs the expected mode (WxHxD): a guardian
        may put the mode back just after the show has died."""
        sd.wait_until("%s: the screen running %s (it runs %s)"
                      % (what, expected, self.screen_mode()),
                      lambda: self.screen_mode() == expected)

    def expect_nothing_left(self, what):
        """No process of the show (its guardian included) is left in its folder."""
        sd.wait_until("%s: the show's processes %s ending" % (what, processes_in(self.workdir)),
                      lambda: not processes_in(self.workdir))

    def probe(self, *arguments):
        return sd.x_tool(self.display, [self.args.probe] + list(arguments)).stdout.strip()

    def start(self, frame_delay_us=0, binary=None, folder=None, read_gate=None, closed=(),
              arguments=(), grab_dir=None, env_changes=None):
        """Starts the show (by default the built one, in the case's folder, with
        the command-line arguments given) with the frame pacer, which counts its
        frames and passes and, given a delay, sleeps that long in every frame.
        Given a gate file, its picture reads wait until that file exists
        (read_gate.cpp); given standard descriptors, it starts with them closed;
        with grab_dir the frame grabber keeps every GRAB_EVERY-th frame there.
        env_changes adds to the environment, and takes out each name given None."""
        env = {"LD_PRELOAD": self.args.pacer, "E2E_FRAME_COUNT_FILE": self.counter_path,
               "E2E_HEAP_LOG_FILE": self.heap_log_path,
               "E2E_FRAME_DELAY_US": str(frame_delay_us)}
        if read_gate:
            env.update(LD_PRELOAD="%s:%s" % (env["LD_PRELOAD"], self.args.read_gate),
                       E2E_READ_GATE_FILE=read_gate)
        if grab_dir:
            env.update(LD_PRELOAD="%s:%s" % (env["LD_PRELOAD"], self.args.grabber),
                       TEMBROLIS_GRAB_DIR=grab_dir, TEMBROLIS_GRAB_EVERY=str(GRAB_EVERY),
                       TEMBROLIS_GRAB_LIMIT=str(GRAB_FRAMES))
        for path in (self.counter_path, self.heap_log_path):
            if os.path.exists(path):
                os.remove(path)
        if closed:
            self.show = start_show_with_closed(binary or self.args.binary,
                                               folder or self.workdir, self.display, env,
                                               closed)
        else:
            environment = sd.display_env(self.display, dict(env_changes or {}, **env))
            for name in [name for name, value in environment.items() if value is None]:
                del environment[name]
            self.show = sd.start_show(binary or self.args.binary, folder or self.workdir,
                                      self.display, env=environment, arguments=arguments)
        self.processes.append(self.show)
        return self.show

    def pacer_words(self):
        """(frames drawn, bytes on the heap, X spin step, Y spin step, idle
        passes, last quad's width) as the pacer counts them; zeros before it
        has begun."""
        size = struct.calcsize(self.COUNTER_FORMAT)
        try:
            with open(self.counter_path, "rb") as counter:
                data = counter.read(size)
        except FileNotFoundError:
            data = b""
        if len(data) != size:
            return 0, 0, 0.0, 0.0, 0, 0.0
        return struct.unpack(self.COUNTER_FORMAT, data)

    def frames(self):
        return self.pacer_words()[0]

    def passes(self):
        return self.pacer_words()[4]

    def particle_half_size(self):
        """Half the width of the last quad drawn: in the fountain, of a particle."""
        return self.pacer_words()[5] / 2

    def spin_speeds(self):
        """The degrees the cube turned about X and Y on its last frame."""
        return self.pacer_words()[2:4]

    def heap_samples(self):
        """Every heap sample so far: (frame, live heap bytes), one per 64 frames."""
        try:
            with open(self.heap_log_path, "rb") as log:
                data = log.read()
        except FileNotFoundError:
            return []
        return [struct.unpack_from("<QQ", data, at) for at in range(0, len(data) - 15, 16)]

    def alive(self):
        return self.show.poll() is None

    def wait_frames(self, count, what=None, patience=sd.PATIENCE_S):
        """Waits until the show has begun its count-th frame."""
        def drawn():
            check(self.alive(), "the show ended (exit code %s) while %d frames were awaited"
                  % (self.show.returncode, count))
            return self.frames() >= count
        sd.wait_until(what or "frame %d of the show" % count, drawn, timeout=patience)

    def draw(self, frames=SETTLE_FRAMES):
        """Waits until the show has drawn `frames` more frames. After the
        default few, the screen shows what follows from every key, resize or
        other message sent before the call."""
        self.wait_frames(self.frames() + frames)

    def window(self):
        """The show's window, once the show is drawing in it."""
        return sd.find_show_window(self.display, self.show, drawing=lambda: self.frames() > 0)

    def pace(self):
        return sd.PassCounter(self.passes)

    def press(self, window, *keys):
        """Presses and releases keys, each held for a few idle passes and then
        released for a few: every press counts once, whatever the speed."""
        sd.press(self.display, window, *keys, pace=self.pace(), alive=self.alive)

    def hold(self, window, key, passes):
        """Holds a key down for at least the given number of idle passes, and
        returns how many passes went by between putting it down and up."""
        sd.focus(self.display, window)
        before = self.passes()
        sd.key_down(self.display, key)
        try:
            self.pace().wait(passes, self.alive)
        finally:
            sd.key_up(self.display, key)
        held = self.passes() - before
        self.pace().wait(alive=self.alive)
        return held

    def shot(self, name):
        # Kept as PNG: the case folder stays when the case fails.
        return sd.screenshot(self.display, os.path.join(self.workdir, name + ".png"))

    def settled_shot(self, name):
        """A screenshot once the picture follows everything sent so far."""
        self.draw()
        return self.shot(name)

    def expect_exit(self, code, what="the show"):
        result = sd.wait_exit(self.show)
        check(result is not None, "%s did not end within %d s" % (what, sd.PATIENCE_S))
        check(result == code, "%s ended with exit code %d, expected %d" % (what, result, code))

    def expect_mode_unchanged(self):
        after = self.screen_mode()
        check(after == self.mode_before,
              "the screen mode changed from %s to %s" % (self.mode_before, after))

    def quit_with_escape(self, window):
        """Holds Esc until the show has ended, expects 0 and the mode as before."""
        sd.press_until(self.display, window, "Escape", "the end of the show after Esc",
                       lambda: not self.alive())
        self.expect_exit(0, what="the show after Esc")
        self.expect_mode_unchanged()

    def close(self):
        for process in reversed(self.processes):
            sd.stop_process(process)
        self.processes = []
        for path in self.leftovers:
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
            elif os.path.exists(path):
                os.remove(path)
        self.leftovers = []


def processes_in(folder):
    """The processes whose current folder is the given one."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink("/proc/%s/cwd" % entry) == folder:
                    found.append(int(entry))
            except OSError:
                pass  # gone, or a zombie
    return found


def copy_default_pictures(args, folder):
    for name in sd.PICTURES:
        shutil.copy(os.path.join(args.pictures, name), os.path.join(folder, name))


def flat(rgb):
    return lambda x, y: rgb


def write_flat_pictures(fx, logo=None):
    """The three pictures in one colour each (the logo as `logo` gives it) in
    the case's folder."""
    def write(name, width, height, colour_at):
        sd.write_bmp(fx.args.bmp_tool, os.path.join(fx.workdir, name), width, height, colour_at)
    write("zil3.bmp", 32, 32, flat(PARTICLE_RGB))
    write("Ombrel.bmp", 64, 32, flat(BANNER_RGB))
    write("zillogo.bmp", 64, 64, logo or flat(LOGO_RGB))


# ------------------------------------------------------------------ probes
#
# Screen geometry of the scene: the camera sits 35 units in front of the
# picture plane with a vertical field of view of 45 degrees, so the view is
# 2 * 35 * tan(22.5 deg) = 28.99 units high, whatever the window's width.
UNITS_PER_HEIGHT = 2 * 35 * 0.41421356


def scene_row(height, y_units):
    """Screen row (from the top) of a scene height in the picture plane."""
    return int(round(height / 2 - y_units * height / UNITS_PER_HEIGHT))


def scene_col(width, height, x_units):
    return int(round(width / 2 + x_units * height / UNITS_PER_HEIGHT))


def lit_share(image, rect):
    return sd.region_stats(image, *rect)[1]


def below_banner(image):
    width, height, _ = image
    return (0, scene_row(height, 4.0), width, height)


def cube_rect(image):
    width, height, _ = image
    return (scene_col(width, height, -7), scene_row(height, 3), scene_col(width, height, 7),
            scene_row(height, -10))


def is_cube(image):
    """The flat logo covers most of the middle of the stage only in cube mode."""
    return sd.colour_share(image, cube_rect(image), LOGO_RGB) > 0.35


def banner_span_or_none(image, y_units=12.0, rgb=BANNER_RGB):
    """Leftmost and rightmost column of the banner's colour on one row, or
    None when the row has none."""
    width, height, pixels = image
    y = scene_row(height, y_units)
    columns = [x for x in range(width)
               if all(abs(pixels[(y * width + x) * 3 + c] - rgb[c]) <= 40 for c in range(3))]
    return (columns[0], columns[-1]) if columns else None


def banner_span(image, y_units=12.0, rgb=BANNER_RGB):
    """Leftmost and rightmost column of the banner's colour on one row."""
    span = banner_span_or_none(image, y_units, rgb)
    check(span, "no banner colour on row %d" % scene_row(image[1], y_units))
    return span


def check_banner_centred(image, what):
    """The banner at the picture's scale in the image: it spans 20 of the
    scene's units of the image's height, centred across its width."""
    width, height, _ = image
    left, right = banner_span(image)
    expected = 20 * height / UNITS_PER_HEIGHT
    check(abs(right - left + 1 - expected) <= 0.03 * expected + 2,
          "%s: the banner spans %d pixels, not %.0f" % (what, right - left + 1, expected))
    centre = (left + right + 1) / 2
    check(abs(centre - width / 2) <= 3,
          "%s: the banner is centred at %.1f, not %.1f" % (what, centre, width / 2))


def mean_lit(fixture, rect, count=6, frames_apart=25):
    """Lit share averaged over a few screenshots some frames apart: the
    fountain moves."""
    total = 0.0
    for _ in range(count):
        total += lit_share(fixture.settled_shot("lit"), rect)
        fixture.draw(frames_apart)
    return total / count


# ------------------------------------------------------------------ cases


def case_start(fx):
    """Default pictures: the titled window shows the banner above the fountain,
    prints nothing, and Esc ends it with 0."""
    copy_default_pictures(fx.args, fx.workdir)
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


def case_fullscreen(fx):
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


def answer_question(fx, key):
    sd.tap(fx.display, sd.find_message_box(fx.display, QUESTION_CAPTION), key)


def expect_windowed_show(fx, window, shot_name):
    """A windowed show: 640 x 480 outer size (frame included), the cursor
    shown over it, the banner in its upper third."""
    outer = tuple(int(v) for v in fx.probe("frame", window).split())
    check(outer[2:] == (640, 480), "the window's outer size is %dx%d, not 640x480" % outer[2:])
    sd.focus(fx.display, window)
    cursor = fx.probe("cursor")
    check(cursor.startswith("visible"), "the cursor is %s over the window" % cursor)
    x, y, width, height = sd.window_geometry(fx.display, window)
    image = fx.settled_shot(shot_name)
    check(sd.colour_share(image, (x, y, x + width, y + height // 3), BANNER_RGB, 48) > 0.2,
          "the banner is not in the window")


def case_windowed_yes(fx):
    """No 640 x 480 mode: the question comes; Yes runs in a 640 x 480 window
    (outer size, frame included) with the cursor shown."""
    write_flat_pictures(fx)
    fx.screen(1024, 768, 24, window_manager=True)
    fx.start()
    answer_question(fx, "Return")
    window = fx.window()
    expect_windowed_show(fx, window, "windowed")
    fx.quit_with_escape(window)


def case_windowed_no(fx):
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


# Auto-repeat of a held key comes from the X server after about 0.66 s, then
# about 25 times a second: its own clock, not the show's.
REPEAT_WAIT_S = 0.45


def case_space(fx):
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


def case_particle_size(fx):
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


def case_spin(fx):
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


def case_no_session_bus(fx):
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


def case_close(fx):
    """A window manager's close request (WM_DELETE_WINDOW) ends the show with 0."""
    write_flat_pictures(fx)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    sd.close_request(fx.display, window)
    fx.expect_exit(0, what="the show after the close request")
    fx.expect_mode_unchanged()


def signal_case(signum, expected_code):
    """A signal to the running show: SIGINT and SIGTERM end it like a close
    request (exit 0), a fatal one kills it by that signal; the screen mode is
    as before either way."""

    def case(fx):
        write_flat_pictures(fx)
        fx.screen(640, 480)
        fx.start()
        fx.window()
        fx.draw()  # in its loop, past every set-up step
        os.kill(fx.show.pid, signum)
        fx.expect_exit(expected_code, what="the show after %s" % signal.Signals(signum).name)
        fx.expect_mode_unchanged()

    return case


# ------------------------------------------------------------ real desktops
#
# On Xorg with the dummy video driver the show really switches the screen to
# 640 x 480, and the desktop's 1024 x 768 must come back after every way out.


def end_with_escape(fx, window):
    sd.press_until(fx.display, window, "Escape", "the end of the show after Esc",
                   lambda: not fx.alive())


def hold_escape_until_exit(fx):
    """Holds Esc down (on whatever has the focus) until the show has ended
    with 0, then lets it go."""
    sd.key_down(fx.display, "Escape")
    try:
        fx.expect_exit(0, what="the show after Esc")
    finally:
        sd.key_up(fx.display, "Escape")


def end_with_close_request(fx, window):
    sd.close_request(fx.display, window)


# Frames into the run before a signal comes, so that it lands anywhere in a
# frame rather than at the start.
SIGNAL_AFTER_FRAMES = 20


def end_with_signal(signum):
    def end(fx, window):
        fx.draw(SIGNAL_AFTER_FRAMES)
        os.kill(fx.show.pid, signum)
    return end


def desktop_case(end, code, runs, depth=None):
    """A fullscreen show on a desktop that switches: 640 x 480 while it runs,
    the desktop's mode back and no process of it left after it ended; each
    run on a fresh server."""

    def case(fx):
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

    return case


def case_desktop_user_mode_kept(fx):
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


def killed_by_name_case(tool):
    def case(fx):
        # The show's copy under a name of the case's own, so that the real tool
        # kills by name no other show on the machine.
        name = "tbs%dx" % os.getpid()
        binary = os.path.join(fx.workdir, name)
        shutil.copy(fx.args.binary, binary)
        desktop = start_switched(fx, binary)
        guardian = process_name(guardian_of(fx))
        subprocess.run([tool, "-9", name], check=True, timeout=sd.PATIENCE_S)
        fx.expect_exit(-signal.SIGKILL, what="the show after %s -9" % tool)
        fx.wait_for_mode(desktop, "after %s -9 %s" % (tool, name))
        fx.expect_nothing_left("after %s -9" % tool)
        check(guardian == GUARDIAN_NAME,
              "the guardian ran as %r, not %r" % (guardian, GUARDIAN_NAME))
    case.__doc__ = ("`%s -9` with the show's name while it runs fullscreen on a desktop that "
                    "switches: the guardian, under a name of its own, lives on and puts the "
                    "desktop's mode back." % tool)
    return case


def case_desktop_guardian_killed_alone(fx):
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


def case_desktop_missing_picture(fx):
    """A missing picture ends the show at start, after the switch: exit 1 and
    the desktop's mode back."""
    copy_default_pictures(fx.args, fx.workdir)
    os.remove(os.path.join(fx.workdir, "Ombrel.bmp"))
    fx.real_screen(sd.DESKTOP_CONFIG)
    fx.start()
    fx.expect_exit(1, what="the show without its banner")
    fx.wait_for_mode(fx.mode_before, "after the missing picture")
    fx.expect_nothing_left("after the missing picture")


def case_desktop_question_yes(fx):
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


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass  # gone
    return found


def descriptors(pid):
    """What each descriptor of the process refers to, by number."""
    held = {}
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            held[int(fd)] = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            pass  # closed meanwhile
    return held


def case_desktop_question_box_descriptors(fx):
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


def case_desktop_question_no(fx):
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


# ------------------------------------------------------------ several monitors
#
# Two heads on one Xorg dummy server, as a user with two monitors has them. The
# show switches the primary head alone (or the one --monitor names) and covers
# it; after every way out the whole layout is as it was, and a change the user
# made meanwhile stays.

SHOW_MODE = "640x480"
# "DUMMY0 connected primary 1024x768+0+0 (0x5e) normal (normal) 0mm x 0mm"
OUTPUT_LINE = re.compile(r"^(\S+) (?:dis)?connected( primary)?"
                         r"(?: (\d+x\d+)\+(-?\d+)\+(-?\d+) \(0x[0-9a-f]+\) (\w+))?")


def screen_layout(fx):
    """The whole layout: the screen's size in pixels and millimetres, and for
    every output with a mode (or the primary flag) its mode, position, rotation
    and primary flag, as xrandr --verbose and xdpyinfo tell them."""
    verbose = sd.x_tool(fx.display, ["xrandr", "--verbose"]).stdout
    screen = re.search(r"current (\d+) x (\d+)", verbose)
    mm = re.search(r"dimensions:\s+\d+x\d+ pixels \((\d+)x(\d+) millimeters\)",
                   sd.x_tool(fx.display, ["xdpyinfo"]).stdout)
    check(screen and mm, "xrandr or xdpyinfo told no screen size")
    outputs = {}
    for line in verbose.splitlines():
        match = OUTPUT_LINE.match(line)
        if match and (match.group(2) or match.group(3)):
            name, primary, mode, x, y, rotation = match.groups()
            outputs[name] = (mode, int(x or 0), int(y or 0), rotation, bool(primary))
    return {"screen": "%sx%s" % screen.groups(), "mm": "%sx%s" % mm.groups(),
            "outputs": outputs}


def primary_of(layout):
    return next(name for name, state in layout["outputs"].items() if state[4])


def two_heads(fx, layout, log_name="xorg"):
    """A fresh server with two heads in the named layout of sd.HEAD_LAYOUTS;
    returns the layout."""
    fx.real_screen(sd.TWO_HEADS_CONFIG, log_name=log_name)
    sd.set_head_layout(fx.display, layout)
    made = screen_layout(fx)
    check(len(made["outputs"]) == 2, "xrandr made %s" % made)
    return made


def expect_show_on(fx, window, before, output, what):
    """During the show: `output` runs 640 x 480 where it was, the show's window
    covers it, and every other output is as before."""
    during = screen_layout(fx)
    mode, x, y, rotation, primary = before["outputs"][output]
    for name, state in before["outputs"].items():
        wanted = (SHOW_MODE, x, y, rotation, primary) if name == output else state
        check(during["outputs"].get(name) == wanted, "%s: %s runs %s during the show, not %s"
              % (what, name, during["outputs"].get(name), wanted))
    geometry = sd.window_geometry(fx.display, window)
    check(geometry == (x, y, 640, 480), "%s: the show's window is at %s, not over %s at %d,%d"
          % (what, geometry, output, x, y))


def expect_layout(fx, expected, what):
    """Waits until the whole layout is the expected one: the guardian may put
    it back just after the show has died."""
    seen = []

    def matches():
        seen[:] = [screen_layout(fx)]
        return seen[0] == expected
    try:
        sd.wait_until(what, matches)
    except sd.DriverError:
        raise CheckFailure("%s: the layout is %s, not %s" % (what, seen[0], expected))


HEAD_WAYS_OUT = {  # name: (what ends the show, its exit code)
    "escape": (end_with_escape, 0),
    "close": (end_with_close_request, 0),
    "sigterm": (end_with_signal(signal.SIGTERM), 0),
    "sigkill": (end_with_signal(signal.SIGKILL), -signal.SIGKILL),
    "sigsegv": (end_with_signal(signal.SIGSEGV), -signal.SIGSEGV),
}


def heads_case(way_out, layouts=tuple(sd.HEAD_LAYOUTS), monitor=None):
    """The show on two heads, each layout on a fresh server: the primary head
    (or the --monitor one, 1 being the other head) at 640 x 480 under the
    show's window, the other head untouched; after the way out the whole
    layout exactly as before and no process of the show left."""
    end, code = HEAD_WAYS_OUT[way_out]

    def case(fx):
        write_flat_pictures(fx)
        for layout in layouts:
            what = "%s, %s" % (layout, way_out)
            before = two_heads(fx, layout, log_name="xorg-" + layout)
            output = primary_of(before)
            arguments = ()
            if monitor is not None:
                arguments = ("--monitor", str(monitor))
                output = next(name for name in before["outputs"] if name != output)
            fx.start(arguments=arguments)
            window = fx.window()
            expect_show_on(fx, window, before, output, what)
            end(fx, window)
            fx.expect_exit(code, what="the show (%s)" % what)
            expect_layout(fx, before, "after the show (%s)" % what)
            fx.expect_nothing_left(what)
            fx.close()

    return case


def change_mode_of_only_head(fx):
    """A single head: the user sets it to 800 x 600."""
    fx.real_screen(sd.DESKTOP_CONFIG)
    before = screen_layout(fx)
    return before, ["xrandr", "--output", primary_of(before), "--mode", "800x600"]


def move_second_head(fx):
    """Two heads, the primary on the right: the user moves the other one down
    on a screen of a size of the user's own (xrandr would otherwise shift every
    head, the primary too, so that the leftmost starts at 0)."""
    before = two_heads(fx, "primary_right")
    return before, ["xrandr", "--fb", "2048x868", "--output", "DUMMY1", "--pos", "0x100"]


USER_CHANGES = {  # name: what sets up the desktop and the change the user makes
    "mode": change_mode_of_only_head,
    "moved": move_second_head,
}


def user_change_case(change, ways_out=("escape", "close", "sigkill")):
    """The user changes the layout while the show runs; after each way out (a
    fresh server each) the user's change stays. What the show itself changed
    and the user left alone is put back: an output the user did not touch
    runs its desktop mode again."""

    def case(fx):
        write_flat_pictures(fx)
        for way_out in ways_out:
            end, code = HEAD_WAYS_OUT[way_out]
            what = "%s, %s" % (change, way_out)
            before, command = USER_CHANGES[change](fx)
            fx.start()
            window = fx.window()
            primary = primary_of(before)
            expect_show_on(fx, window, before, primary, what)
            sd.x_tool(fx.display, command)
            users = screen_layout(fx)
            check(users != before and users["outputs"][primary][0] is not None,
                  "%s: %s changed nothing" % (what, command))
            expected = dict(users, outputs=dict(users["outputs"]))
            mode, x, y, rotation, is_primary = before["outputs"][primary]
            if users["outputs"][primary] == (SHOW_MODE, x, y, rotation, is_primary):
                expected["outputs"][primary] = before["outputs"][primary]  # the show's, put back
            end(fx, window)
            fx.expect_exit(code, what="the show (%s)" % what)
            expect_layout(fx, expected, "after the show (%s)" % what)
            fx.expect_nothing_left(what)
            fx.close()

    return case


# The show waits a few seconds for its guardian's answer; this bound on the
# whole way out after Esc is generous beyond that, and far below the minute
# the show once waited.
STOPPED_GUARDIAN_EXIT_S = 30


def case_desktop_guardian_stopped(fx):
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


# A mode of the user's own, which only the user's head offers.
USER_MODE = "1000x700"
USER_MODE_TIMINGS = "58.0 1000 1040 1160 1320 700 701 704 730 -hsync +vsync".split()


def case_heads_restore_refused(fx):
    """A layout the server will not take back (the user took the mode the
    second head ran before the show, one of the user's own, away from it) is
    tried again and then told on stderr, and the head is left lit as it was
    found, not dark."""
    write_flat_pictures(fx)
    two_heads(fx, "primary_left")
    for command in (["--newmode", USER_MODE] + USER_MODE_TIMINGS,
                    ["--addmode", "DUMMY1", USER_MODE],
                    ["--output", "DUMMY1", "--mode", USER_MODE]):
        sd.x_tool(fx.display, ["xrandr"] + command)
    before = screen_layout(fx)
    fx.start(arguments=("--monitor", "1"))
    window = fx.window()
    expect_show_on(fx, window, before, "DUMMY1", "--monitor 1")
    sd.x_tool(fx.display, ["xrandr", "--delmode", "DUMMY1", USER_MODE])
    end_with_escape(fx, window)
    fx.expect_exit(0, what="the show after Esc")
    fx.expect_nothing_left("after Esc")
    errors = fx.show.stderr.read().decode(errors="replace")
    check("could not be put back" in errors, "the show's stderr says nothing of the layout "
          "it could not put back: %r" % errors)
    after = screen_layout(fx)["outputs"]
    check(after["DUMMY1"][0] == SHOW_MODE and after["DUMMY0"] == before["outputs"]["DUMMY0"],
          "the heads are left as %s" % after)


# ------------------------------------------------------------ Wayland
#
# weston in a window of a private Xvfb (its x11 backend), 1024 x 768, with
# Xwayland. Nothing there switches modes: the compositor gives the fullscreen
# window the whole output, and the picture must fill it.

WESTON_SIZE = (1024, 768)


def point_at_weston(fx):
    """Puts the pointer over weston's output, which then takes the keys."""
    width, height = WESTON_SIZE
    sd.x_tool(fx.display, ["xdotool", "mousemove", "--sync", str(width // 2), str(height // 2)])


def start_under_weston(fx, native, arguments=()):
    """Starts weston (with Xwayland) on a fresh screen and the show under it
    with flat pictures, natively (SDL's Wayland driver) or through Xwayland."""
    write_flat_pictures(fx)
    fx.screen(*WESTON_SIZE)
    runtime = fx.runtime_dir()
    weston, xwayland, socket, lock = sd.start_weston(fx.display, runtime, *WESTON_SIZE)
    fx.processes.append(weston)
    fx.leftovers.append(lock)
    env = sd.display_env(xwayland, {"XDG_RUNTIME_DIR": runtime,
                                    "LD_PRELOAD": fx.args.pacer,
                                    "E2E_FRAME_COUNT_FILE": fx.counter_path})
    if native:
        env.pop("DISPLAY")
        env.update(WAYLAND_DISPLAY=socket, SDL_VIDEODRIVER="wayland")
    fx.show = sd.start_show(fx.args.binary, fx.workdir, None, env=env, arguments=arguments)
    fx.processes.append(fx.show)


def wayland_case(native):
    """Under weston, natively (SDL's Wayland driver) or through Xwayland: the
    banner is centred in the full screen at the screen's scale, Space shows the
    cube, Esc ends the show with 0."""

    def case(fx):
        start_under_weston(fx, native)
        fx.wait_frames(100)
        width, height = WESTON_SIZE
        expected = 20 * height / UNITS_PER_HEIGHT
        found = {}

        def banner_fills_screen():
            # The compositor may size the window a little after it appears.
            check(fx.alive(), "the show ended under weston")
            found["span"] = banner_span_or_none(fx.settled_shot("weston"))
            span = found["span"]
            return span and abs(span[1] - span[0] + 1 - expected) <= 0.03 * expected + 2
        try:
            sd.wait_until("the banner spanning %.0f pixels of the %dx%d screen"
                          % (expected, width, height), banner_fills_screen, interval=0.1)
        except sd.DriverError as error:
            raise CheckFailure("%s (it spans %s)" % (error, found.get("span")))
        left, right = found["span"]
        centre = (left + right + 1) / 2
        check(abs(centre - width / 2) <= 3, "the banner is centred at %.1f, not %.1f"
              % (centre, width / 2))
        # weston's window on the host display has the keyboard while the pointer
        # is over it; the keys are paced by the show's own idle passes.
        point_at_weston(fx)
        pace = fx.pace()
        sd.key_down(fx.display, "space")
        try:
            pace.wait(alive=fx.alive)
        finally:
            sd.key_up(fx.display, "space")
        pace.wait(alive=fx.alive)
        check(is_cube(fx.settled_shot("cube")), "Space did not switch to the cube")
        hold_escape_until_exit(fx)

    return case


# Idle passes without a frame that show the show has stopped drawing, and
# passes more that it must stay stopped for.
STOPPED_PASSES = 50
STILL_PASSES = 500


def case_minimise(fx):
    """Minimised (under a window manager) nothing is drawn, while the loop
    goes on presenting; restored, the show goes on drawing."""
    write_flat_pictures(fx)
    fx.screen(640, 480, window_manager=True)
    fx.start()
    window = fx.window()
    fx.wait_frames(50)
    sd.x_tool(fx.display, ["xdotool", "windowminimize", "--sync", window])
    # The show takes the minimise message at its own pace; from then on its
    # passes go on without frames.
    last = {"frames": -1, "passes": 0}

    def stopped():
        check(fx.alive(), "the show ended while minimised")
        words = fx.pacer_words()
        frames, passes = words[0], words[4]
        if frames != last["frames"]:
            last.update(frames=frames, passes=passes)
        return passes - last["passes"] >= STOPPED_PASSES
    sd.wait_until("%d idle passes without a frame while minimised" % STOPPED_PASSES, stopped,
                  interval=0.005)
    hidden_start = fx.frames()
    fx.pace().wait(STILL_PASSES, fx.alive)
    hidden_end = fx.frames()
    check(hidden_end == hidden_start, "%d frames were drawn in %d passes while minimised"
          % (hidden_end - hidden_start, STILL_PASSES))
    sd.x_tool(fx.display, ["wmctrl", "-i", "-a", hex(int(window))])
    fx.wait_frames(hidden_end + 50, "drawing again after restoring")
    image = fx.settled_shot("restored")
    check(sd.colour_share(image, (0, 0, 640, 480), BANNER_RGB, 48) > 0.05,
          "the restored window does not show the banner")
    fx.quit_with_escape(window)


def case_resize(fx):
    """A window resized to another shape shows the picture undistorted: the
    banner keeps its size relative to the window's height, centred."""
    write_flat_pictures(fx)
    fx.screen(1024, 768)
    fx.start()
    answer_question(fx, "Return")
    window = fx.window()
    fx.press(window, "space")  # the cube leaves the banner's upper rows alone
    for width, height in ((900, 400), (500, 640)):
        sd.x_tool(fx.display, ["xdotool", "windowsize", "--sync", window, str(width),
                               str(height)])
        x, y, w, h = sd.window_geometry(fx.display, window)
        check((w, h) == (width, height), "the window is %dx%d, not %dx%d" % (w, h, width,
                                                                             height))
        image = sd.crop(fx.settled_shot("resized%d" % width), (x, y, x + w, y + h))
        check_banner_centred(image, "at %dx%d" % (w, h))
    fx.quit_with_escape(window)


SAVER_TIMEOUT_S = 2


def saver_state(fx):
    """(state, idle milliseconds) of the MIT-SCREEN-SAVER extension."""
    state, idle = fx.probe("saver").split()
    return state, int(idle.split("=")[1])


def case_screensaver(fx):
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


# What the show says on stderr about each damaged picture, after its name.
PICTURE_REASONS = {
    "missing": "No such file or directory",
    "garbage": "not a BMP picture",
    "truncated": "cut short before the end of its pixels",
}


def picture_case(name, damage):
    def run(fx):
        copy_default_pictures(fx.args, fx.workdir)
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
    run.__doc__ = ("%s %s: exit code 1 before any frame, one line on stderr that names it "
                   "and why, screen mode as before." % (name, damage))
    return run


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


# The long run is judged in stretches of frames. The libraries below the show
# keep pools that grow by a megabyte now and then until they fit the load
# (the software renderer takes another scene buffer when its threads fall
# behind, so when depends on how busy the machine is), while a leak takes some
# bytes on every frame or every few. The heap's floor (its least value over a
# stretch, below any short-lived buffer) therefore settles in a sound show and
# never in a leaking one: the run goes on until the floor has held still over
# FLAT_STRETCHES stretches in a row, and fails if it has not after
# MAX_STRETCHES.
WARM_UP_FRAMES = 1024  # start-up, first frames of each scene
STRETCH_FRAMES = 2048
SWITCH_FRAMES = 512  # Space every so many frames: both scenes in every stretch
FLAT_STRETCHES = 3
FLAT_BYTES = 2048  # a third of a byte per frame over the flat stretches
MIN_STRETCHES = FLAT_STRETCHES + 1
MAX_STRETCHES = 16
POOL_BYTES = 16 * 1024 * 1024  # what the pools may take in all after the warm-up
RESIDENT_KIB = 32 * 1024


def heap_floors(samples):
    """The least heap value of each complete stretch after the warm-up, in order."""
    floors = {}
    for frame, heap in samples:
        if frame >= WARM_UP_FRAMES:
            stretch = (frame - WARM_UP_FRAMES) // STRETCH_FRAMES
            floors[stretch] = min(heap, floors.get(stretch, heap))
    last = samples[-1][0] if samples else 0
    complete = max(0, (last - WARM_UP_FRAMES + 1) // STRETCH_FRAMES)
    return [floors[k] for k in range(complete) if k in floors]


def heap_settled(floors):
    """Whether the floors of the last FLAT_STRETCHES stretches and the one
    before them all lie within FLAT_BYTES of each other."""
    last = floors[-1 - FLAT_STRETCHES:]
    return len(floors) >= MIN_STRETCHES and max(last) - min(last) <= FLAT_BYTES


def case_long_run(fx):
    """Thousands of frames in both scenes, switched by Space, until the heap
    settles; a leak of a byte a frame never lets it. The
    measure is the heap's live bytes, counted by malloc itself (the pacer
    records them every 64 frames): the resident size moves by a few megabytes
    with the software renderer's pools and heap fragmentation, and is only
    bounded loosely."""
    copy_default_pictures(fx.args, fx.workdir)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    switches = 0
    floors = []
    resident_start = None
    while not heap_settled(floors) and len(floors) < MAX_STRETCHES:
        switches += 1
        fx.wait_frames(switches * SWITCH_FRAMES, "frame %d of the long run"
                       % (switches * SWITCH_FRAMES))
        fx.press(window, "space")
        if resident_start is None and fx.frames() >= WARM_UP_FRAMES:
            resident_start = rss_kib(fx.show.pid)
        floors = heap_floors(fx.heap_samples())
    resident_end = rss_kib(fx.show.pid)
    frames = fx.frames()
    growth = [b - a for a, b in zip(floors, floors[1:])]
    print("long run: %d frames, %d switches of scene; heap floor per %d frames from frame %d: "
          "%s KiB; growth between them: %s bytes; resident %d KiB, then %d KiB"
          % (frames, switches, STRETCH_FRAMES, WARM_UP_FRAMES,
             ", ".join(str(f // 1024) for f in floors), ", ".join(str(g) for g in growth),
             resident_start, resident_end))
    check(heap_settled(floors),
          "the heap never held still for %d stretches of %d frames in %d: it grew by %s "
          "bytes from one stretch to the next"
          % (FLAT_STRETCHES, STRETCH_FRAMES, len(floors), ", ".join(str(g) for g in growth)))
    check(floors[-1] - floors[0] < POOL_BYTES, "the heap grew by %d KiB after the warm-up"
          % ((floors[-1] - floors[0]) // 1024))
    check(resident_end - resident_start < RESIDENT_KIB, "the resident size grew by %d KiB"
          % (resident_end - resident_start))
    fx.quit_with_escape(window)


def install_stage(fx):
    """cmake --install into a staging folder with /usr as the prefix: the
    staging folder and the launcher, which desktop-file-validate passes."""
    stage = os.path.join(fx.workdir, "stage")
    env = dict(os.environ, DESTDIR=stage)
    result = subprocess.run(["cmake", "--install", fx.args.build_dir, "--prefix", "/usr"],
                            env=env, capture_output=True, text=True, timeout=sd.PATIENCE_S)
    check(result.returncode == 0, "cmake --install failed: %s" % result.stderr)
    launcher = os.path.join(stage, "usr/share/applications/tembrolis.desktop")
    check(os.path.isfile(launcher), "no launcher at %s" % launcher)
    # Errors and warnings only: the hints are advice that grows with its versions.
    result = subprocess.run(["desktop-file-validate", "--no-hints", launcher],
                            capture_output=True, text=True, timeout=sd.PATIENCE_S)
    check(result.returncode == 0 and not result.stdout.strip(),
          "desktop-file-validate: %s %s" % (result.stdout, result.stderr))
    return stage, launcher


def case_install(fx):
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


# Half of one arrow key's step per frame: a spin speed that moves by less
# between two readings did not change at all (the angles are single precision).
SPIN_STEADY_TOLERANCE = 0.005
# Less than half of one pass's step of 0.01 degrees, more than the rounding of
# single-precision angles near 360 and of forty steps of 0.01.
SPIN_PASS_TOLERANCE = 0.004


def expect_steady_spin(fx, after, patience=sd.PATIENCE_S):
    """No arrow key is held: the cube turns by the same angle on every frame.
    The first frames may wait until the show has taken its queued messages."""
    fx.wait_frames(fx.frames() + 20, patience=patience)
    first = fx.spin_speeds()
    fx.draw(50)
    second = fx.spin_speeds()
    print("spin %s: %.4f, %.4f degrees a frame, 50 frames later %.4f, %.4f"
          % (after, first[0], first[1], second[0], second[1]))
    for axis, before, later in zip("XY", first, second):
        check(abs(later - before) < SPIN_STEADY_TOLERANCE,
              "%s the spin about %s keeps changing (%.4f, then %.4f degrees a frame): an "
              "arrow key is still held" % (after, axis, before, later))
    return first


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


def case_key_burst(fx):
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


def case_release_with_alt(fx):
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


def case_tap_escape_during_load(fx):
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


def case_taps_during_load(fx):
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


# ------------------------------------------------------------ closed descriptors
#
# A launcher may start the show with standard output or error closed. The
# show's own descriptors must never take those numbers, or what it writes there
# lands in its X connection.

CLOSED_STANDARD = {"stdout": (1,), "stderr": (2,), "both": (1, 2)}
MISSING_BANNER_LINE = "tembrolis: Ombrel.bmp: %s\n" % PICTURE_REASONS["missing"]


def start_show_with_closed(binary, folder, display, env, closed):
    """sd.start_show, with the given standard descriptors closed in the show."""
    def close_them():
        for descriptor in closed:
            os.close(descriptor)
    return subprocess.Popen([binary], cwd=folder, env=sd.display_env(display, env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True,
                            preexec_fn=close_them)


def expect_closed_on_null(fx, closed, when):
    for descriptor in closed:
        target = os.readlink("/proc/%d/fd/%d" % (fx.show.pid, descriptor))
        check(target == "/dev/null", "%s the show's descriptor %d is %s, not /dev/null"
              % (when, descriptor, target))


def closed_descriptors_case(name, missing_picture):
    closed = CLOSED_STANDARD[name]

    def case(fx):
        write_flat_pictures(fx)
        fx.screen(640, 480)
        if missing_picture:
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
            return
        fx.start(closed=closed)
        window = fx.window()
        expect_closed_on_null(fx, closed, "while it runs")
        fx.quit_with_escape(window)

    if missing_picture:
        case.__doc__ = ("Started with %s closed and its banner missing: the closed "
                        "descriptors are /dev/null in the load, exit code 1 comes in time, "
                        "with the error line where stderr is open." % name)
    else:
        case.__doc__ = ("Started with %s closed: the closed descriptors are /dev/null while "
                        "the show runs, and Esc ends it with 0." % name)
    return case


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


def display_lost_case(state):
    def case(fx):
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
    case.__doc__ = ("The X server is killed under the show (%s): it ends at once (at most "
                    "the idle pass under way) with exit code 1 and one line on stderr."
                    % state)
    return case


def question_signal_case(signum, expected_code):
    def case(fx):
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
    case.__doc__ = ("%s while the fullscreen question is up: the show ends (exit code %d) "
                    "before any frame, the box goes with it and no other comes; the mode is "
                    "as before." % (signal.Signals(signum).name, expected_code))
    return case


# ------------------------------------------------------------ options
#
# The options change how the show opens and paces itself, nothing else.


def expect_no_question(fx):
    check(QUESTION_CAPTION not in sd.window_captions(fx.display),
          "the fullscreen question came although an option asks for none")


def expect_quiet(fx, allowed_err=b""):
    out, err = fx.show.communicate(timeout=sd.PATIENCE_S)
    check(not out and err == allowed_err, "the show printed %r on stdout and %r on stderr"
          % (out[:300], err[:300]))


def start_with_option(fx, option):
    fx.start(arguments=[option])


def case_option_window(fx, start=start_with_option):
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


def case_option_desktop(fx, start=start_with_option):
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


def desktop_option_case(option):
    def case(fx):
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
    case.__doc__ = ("%s on a real desktop that offers 640 x 480: the mode stays the desktop's "
                    "while the show runs and after it ends with Esc." % option)
    return case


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


def case_option_fps(fx):
    """--fps 50 --show-fps: over 300 frames the show's own count keeps to 50
    frames a second (never faster; a loaded machine may slow it a little; the
    unpaced show, slowed by the grabber, is only printed for comparison), its
    stdout gets lines of the frame rate, and the frames it draws (every 50th
    of the first 300, kept by the grabber) are the same, byte for byte, as
    those of the same show unpaced."""
    copy_default_pictures(fx.args, fx.workdir)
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


def case_option_fps_keys_while_waiting(fx):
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


def case_option_vsync(fx):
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


def case_no_display(fx):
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
            result = subprocess.run([fx.args.binary] + arguments, cwd=fx.workdir, env=env,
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


def launcher_action_case(action):
    run_option_case = {"window": case_option_window, "desktop": case_option_desktop}[action]

    def case(fx):
        run_option_case(fx, start=start_by_launcher_action(action))
    case.__doc__ = ("The launcher's action %r runs the installed command with %s, and the "
                    "show starts as that option starts it." % (action, LAUNCHER_ACTIONS[action]))
    return case


# ------------------------------------------------------------------ --geometry


def geometry_case(arguments, screen):
    """The window's inside is the size --geometry gives (with --window or
    alone, which implies it), under a window manager whose frame lies around
    it: no question, the banner centred at the window's own scale, as in a
    window resized to that size. Esc ends the show with 0."""
    def case(fx):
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
    case.__doc__ = "%s: %s" % (" ".join(arguments), geometry_case.__doc__)
    return case


GEOMETRY_CASES = {
    "geometry_window": (["--geometry", "1024x768", "--window"], (1280, 1024)),
    "geometry_alone": (["--geometry", "300x200"], (1024, 768)),
}


CASES = {
    "start": case_start,
    "fullscreen": case_fullscreen,
    "windowed_yes": case_windowed_yes,
    "windowed_no": case_windowed_no,
    "space": case_space,
    "particle_size": case_particle_size,
    "spin": case_spin,
    "close": case_close,
    "no_session_bus": case_no_session_bus,
    "sigterm": signal_case(signal.SIGTERM, 0),
    "sigint": signal_case(signal.SIGINT, 0),
    "abort": signal_case(signal.SIGABRT, -signal.SIGABRT),
    "minimise": case_minimise,
    "resize": case_resize,
    "screensaver": case_screensaver,
    "long_run": case_long_run,
    "install": case_install,
    "key_burst": case_key_burst,
    "release_with_alt": case_release_with_alt,
    "tap_escape_during_load": case_tap_escape_during_load,
    "taps_during_load": case_taps_during_load,
    "display_lost_fullscreen": display_lost_case("fullscreen"),
    "display_lost_windowed": display_lost_case("windowed"),
    "display_lost_question": display_lost_case("question"),
    "sigterm_question": question_signal_case(signal.SIGTERM, DECLINED_EXIT_CODE),
    "sigint_question": question_signal_case(signal.SIGINT, DECLINED_EXIT_CODE),
    "sigkill_question": question_signal_case(signal.SIGKILL, -signal.SIGKILL),
}
DESKTOP_WAYS_OUT = {  # name: (what ends the show, its exit code, runs)
    "escape": (end_with_escape, 0, 1),
    "close": (end_with_close_request, 0, 1),
    "sigterm": (end_with_signal(signal.SIGTERM), 0, 1),
    "sigint": (end_with_signal(signal.SIGINT), 0, 1),
    "sigsegv": (end_with_signal(signal.SIGSEGV), -signal.SIGSEGV, CRASH_RUNS),
    "sigabrt": (end_with_signal(signal.SIGABRT), -signal.SIGABRT, CRASH_RUNS),
    "sigkill": (end_with_signal(signal.SIGKILL), -signal.SIGKILL, CRASH_RUNS),
}
for _name, (_end, _code, _runs) in DESKTOP_WAYS_OUT.items():
    CASES["desktop_" + _name] = desktop_case(_end, _code, _runs)
for _name in CLOSED_STANDARD:
    CASES["closed_%s_run" % _name] = closed_descriptors_case(_name, missing_picture=False)
    CASES["closed_%s_missing_picture" % _name] = closed_descriptors_case(_name,
                                                                         missing_picture=True)
CASES["desktop_16bit"] = desktop_case(end_with_escape, 0, 1, depth=16)
CASES["desktop_missing_picture"] = case_desktop_missing_picture
CASES["desktop_user_mode_kept"] = case_desktop_user_mode_kept
CASES["desktop_killall"] = killed_by_name_case("killall")
CASES["desktop_pkill"] = killed_by_name_case("pkill")
CASES["desktop_guardian_killed_alone"] = case_desktop_guardian_killed_alone
CASES["desktop_question_yes"] = case_desktop_question_yes
CASES["desktop_question_no"] = case_desktop_question_no
CASES["desktop_question_box_descriptors"] = case_desktop_question_box_descriptors
CASES["option_window"] = case_option_window
CASES["option_desktop"] = case_option_desktop
CASES["desktop_option_window"] = desktop_option_case("--window")
CASES["desktop_option_desktop"] = desktop_option_case("--desktop")
CASES["option_fps"] = case_option_fps
CASES["option_fps_keys_while_waiting"] = case_option_fps_keys_while_waiting
CASES["option_vsync"] = case_option_vsync
CASES["no_display"] = case_no_display
for _action in LAUNCHER_ACTIONS:
    CASES["launcher_action_" + _action] = launcher_action_case(_action)
for _name, (_arguments, _screen) in GEOMETRY_CASES.items():
    CASES[_name] = geometry_case(_arguments, _screen)
for _way_out in HEAD_WAYS_OUT:
    CASES["heads_" + _way_out] = heads_case(_way_out)
CASES["heads_monitor_1"] = heads_case("escape", layouts=("primary_left", "primary_right"),
                                      monitor=1)
for _change in USER_CHANGES:
    CASES["heads_user_" + _change] = user_change_case(_change)
CASES["heads_restore_refused"] = case_heads_restore_refused
CASES["desktop_guardian_stopped"] = case_desktop_guardian_stopped
CASES["wayland_native"] = wayland_case(native=True)
CASES["wayland_xwayland"] = wayland_case(native=False)
for _picture in sd.PICTURES:
    for _damage in ("missing", "garbage", "truncated"):
        CASES["%s_%s" % (_damage, _picture.split(".")[0].lower())] = picture_case(_picture,
                                                                                  _damage)


# ------------------------------------------------------------ the guardian's replacement
#
# A guardian killed on its own is replaced while the show goes on: the show
# keeps drawing and taking keys while the replacement comes up, however long
# that takes, and the replacement then watches as the first did.

# Frames the show must draw while its new guardian is held coming up.
FRAMES_WHILE_REPLACED = 60


def case_desktop_guardian_replaced_while_drawing(fx):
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


CASES["desktop_guardian_replaced_while_drawing"] = case_desktop_guardian_replaced_while_drawing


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


def case_desktop_unswitched_user_mode_kept(fx):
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


def case_desktop_staggered_pair(fx):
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


CASES["desktop_unswitched_user_mode_kept"] = case_desktop_unswitched_user_mode_kept
CASES["desktop_staggered_pair"] = case_desktop_staggered_pair


# ------------------------------------------------------------ the guardian's command line
#
# pkill -f, pgrep -f and ps read a process's whole command line: the guardian's
# holds its own name alone, so that a pkill -f meant for the show leaves it to
# put the mode back.


def command_line(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
        return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()


def case_desktop_pkill_full_command_line(fx):
    """`pkill -9 -f` with the path of a uniquely named copy of the show, while
    it runs fullscreen on a desktop that switches: pgrep -f finds the show
    alone, the guardian's command line is its own name, and after the kill
    the guardian puts the desktop's mode back."""
    name = "tbs%dx" % os.getpid()
    binary = os.path.join(fx.workdir, name)
    shutil.copy(fx.args.binary, binary)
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


CASES["desktop_pkill_full_command_line"] = case_desktop_pkill_full_command_line


# ------------------------------------------------------------ --desktop under weston
#
# weston keeps a panel along the top of its output. --desktop asks for the
# whole output all the same: the banner's lower edge lies where the scene puts
# it on the full 1024 x 768, and the top rows are the show's, not the panel's.

# The banner spans 5 to 15 scene units up; its top lies above the screen.
BANNER_LOWER_EDGE_UNITS = 5.0


def banner_lower_edge(image):
    """The lowest row with the banner's colour in the middle column, or None."""
    width, height, pixels = image
    x = width // 2
    rows = [y for y in range(height)
            if all(abs(pixels[(y * width + x) * 3 + c] - BANNER_RGB[c]) <= 40 for c in range(3))]
    return rows[-1] if rows else None


def wayland_desktop_case(native):
    """--desktop under weston, natively or through Xwayland: the show covers
    the whole output, panel and all; Esc ends it with 0."""

    def case(fx):
        start_under_weston(fx, native, ("--desktop",))
        fx.wait_frames(100)
        width, height = WESTON_SIZE
        expected = scene_row(height, BANNER_LOWER_EDGE_UNITS)
        found = {}

        def covers_output():
            # The compositor may place and size the window a little after it appears.
            check(fx.alive(), "the show ended under weston")
            image = fx.settled_shot("weston_desktop")
            found["edge"] = banner_lower_edge(image)
            found["top"] = banner_lower_edge((width, 3, image[2][:width * 3 * 3]))
            return (found["edge"] is not None and abs(found["edge"] - expected) <= 3
                    and found["top"] is not None)
        try:
            sd.wait_until("the show covering the whole %dx%d output (the banner's lower edge "
                          "on row %d and the top row the banner's)" % (width, height, expected),
                          covers_output, interval=0.1)
        except sd.DriverError as error:
            raise CheckFailure("%s (the lower edge is on row %s, the top rows %s)"
                               % (error, found.get("edge"),
                                  "the banner's" if found.get("top") is not None else
                                  "not the banner's"))
        point_at_weston(fx)
        hold_escape_until_exit(fx)

    return case


CASES["wayland_native_desktop"] = wayland_desktop_case(native=True)
# Through Xwayland the show asks weston's X window manager for the same window,
# which it gives when the machine is idle but, under load, leaves out about
# half the time (the window then sits below the panel as a plain one): no case
# until that is understood.


# ------------------------------------------------------------------ screen saver
#
# The show as a screen saver: drawing into a window another program made
# (--window-id, --root), ended by that window's end or by SIGTERM, and the
# scene options a saver is given (--cube, --switch-every). The daemon case runs
# the real xscreensaver as a throw-away user, since it launches no saver as root.

SAVER_SCREEN = (1280, 800)
HOST_SIZE = (1024, 600)
HOST_RESIZED = (800, 480)
# An id no client of a fresh server holds (each client's ids start at a
# multiple of 0x200000, and a case's few clients stay far below this).
ABSENT_WINDOW = "0x1ffffff0"


class HostWindow:
    """A window of another program (host_window.cpp), at the screen's corner."""

    def __init__(self, fx, width, height):
        self.process = subprocess.Popen([fx.args.host_window, str(width), str(height)],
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


def case_saver_window_id(fx):
    """--window-id on a 1024 x 600 window of another program: no question, no
    mode change, no window of its own, the window's properties and the
    cursor as they were, no guardian process and the screen saver let run; the picture fills the window, follows it to 800 x 480,
    and the show ends with 0 and says nothing when the window is destroyed."""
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


def case_saver_bad_window(fx):
    """A window id that names no window, given or named by the daemon's
    variable: one line on stderr, exit code 1, nothing shown."""
    copy_default_pictures(fx.args, fx.workdir)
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


def case_saver_root_sigterm(fx):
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


def scene_of(image):
    return "cube" if is_cube(image) else "fountain"


def case_option_cube(fx):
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


def case_option_switch_every(fx):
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


def xscreensaver_available():
    return all(shutil.which(tool) for tool in ("xscreensaver", "xscreensaver-command"))


def case_saver_xscreensaver(fx):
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
    shutil.copy(fx.args.binary, binary)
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


CASES["saver_window_id"] = case_saver_window_id
CASES["saver_bad_window"] = case_saver_bad_window
CASES["saver_root_sigterm"] = case_saver_root_sigterm
CASES["saver_xscreensaver"] = case_saver_xscreensaver
CASES["option_cube"] = case_option_cube
CASES["option_switch_every"] = case_option_switch_every


def on_time_limit(signum, frame):
    raise CheckFailure("the case ran past its time limit of %d s" % CASE_TIME_LIMIT)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary")
    parser.add_argument("--pictures", help="folder of the default pictures")
    parser.add_argument("--probe", help="the x_probe tool")
    parser.add_argument("--host-window", help="the host_window tool (screen-saver cases)")
    parser.add_argument("--pacer", help="the frame pacer library")
    parser.add_argument("--read-gate", help="the library that holds the picture reads")
    parser.add_argument("--grabber", help="the frame grabber library")
    parser.add_argument("--build-dir", help="the build folder, for the install case")
    parser.add_argument("--bmp-tool", help="our rgb_to_bmp, which writes the test pictures")
    parser.add_argument("--case")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep folder and screenshots")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    for option in ("binary", "pictures", "probe", "pacer", "read_gate", "grabber", "build_dir",
                   "case"):
        if getattr(args, option) is None:
            parser.error("--%s is required" % option.replace("_", "-"))
    if args.case not in CASES:
        parser.error("unknown case %r" % args.case)
    for option in ("binary", "pictures", "probe", "pacer", "read_gate", "grabber", "build_dir"):
        setattr(args, option, os.path.abspath(getattr(args, option)))
    if args.host_window:
        args.host_window = os.path.abspath(args.host_window)
    # llvmpipe starts a thread per core in every program; many cases run at once.
    os.environ.setdefault("LP_NUM_THREADS", "2")
    workdir = tempfile.mkdtemp(prefix="tembrolis-e2e-%s-" % args.case)
    fixture = Fixture(args, workdir)
    signal.signal(signal.SIGALRM, on_time_limit)
    signal.signal(signal.SIGTERM, on_time_limit)
    signal.alarm(CASE_TIME_LIMIT)
    failed = True
    try:
        CASES[args.case](fixture)
        failed = False
    except (CheckFailure, sd.DriverError) as error:
        print("FAILED %s: %s" % (args.case, error))
    finally:
        signal.alarm(0)
        fixture.close()
        if args.keep or failed:
            print("case folder: %s" % workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)
    if not failed:
        print("passed %s" % args.case)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
