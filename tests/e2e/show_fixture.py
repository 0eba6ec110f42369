"""What every end-to-end case stands on: the Fixture (one case's private
screen, its folder of pictures and the real show, with the frame counter
preloaded), the pictures of flat colours that make probes exact, the scene's
geometry on screen, and the checks and ways out that several areas share.

The show has no clock and the machine may be slow or busy, so no case waits a
fixed time and then looks. The program always runs with the frame counter
preloaded (frame_counter.cpp), which counts its frames and idle passes: a case
waits for the show to have drawn so many frames after an action
(Fixture.draw), keys are held for a number of idle passes (Fixture.press), and
every wait has a generous deadline that ends as soon as the thing happens.
"""

import os
import shutil
import struct
import subprocess
import tempfile

import show_driver as sd
from show_driver import QUESTION_CAPTION, check


# A refused display mode answered with No ends the program with this code.
DECLINED_EXIT_CODE = 1

# A hang guard only (conftest.py gives it to every case as its timeout):
# every wait inside a case ends by itself long before.
CASE_TIME_LIMIT = 600  # seconds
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


class Fixture:
    """Everything one case started: the display, the window manager, the show,
    its folder. close() ends every process group that is still there."""

    # Frames, live heap bytes, the cube's last X and Y spin steps (doubles),
    # idle passes and the last quad's width (a double), as frame_counter.cpp lays
    # them out.
    COUNTER_FORMAT = "<QQddQd"

    def __init__(self, paths, workdir):
        self.paths = paths  # the program's and the tools' paths, and the case's name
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
        path = tempfile.mkdtemp(prefix="tembrolis-e2e-%s-" % self.paths.case, dir="/var/tmp")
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
        return sd.x_tool(self.display, [self.paths.probe] + list(arguments)).stdout.strip()

    def start(self, frame_delay_us=0, binary=None, folder=None, read_gate=None, closed=(),
              arguments=(), grab_dir=None, env_changes=None):
        """Starts the show (by default the built one, in the case's folder, with
        the command-line arguments given) with the frame counter, which counts its
        frames and passes and, given a delay, sleeps that long in every frame.
        Given a gate file, its picture reads wait until that file exists
        (read_gate.cpp); given standard descriptors, it starts with them closed;
        with grab_dir the frame grabber keeps every GRAB_EVERY-th frame there.
        env_changes adds to the environment, and takes out each name given None."""
        env = {"LD_PRELOAD": self.paths.frame_counter, "E2E_FRAME_COUNT_FILE": self.counter_path,
               "E2E_HEAP_LOG_FILE": self.heap_log_path,
               "E2E_FRAME_DELAY_US": str(frame_delay_us)}
        if read_gate:
            env.update(LD_PRELOAD="%s:%s" % (env["LD_PRELOAD"], self.paths.read_gate),
                       E2E_READ_GATE_FILE=read_gate)
        if grab_dir:
            env.update(LD_PRELOAD="%s:%s" % (env["LD_PRELOAD"], self.paths.grabber),
                       TEMBROLIS_GRAB_DIR=grab_dir, TEMBROLIS_GRAB_EVERY=str(GRAB_EVERY),
                       TEMBROLIS_GRAB_LIMIT=str(GRAB_FRAMES))
        for path in (self.counter_path, self.heap_log_path):
            if os.path.exists(path):
                os.remove(path)
        if closed:
            self.show = start_show_with_closed(binary or self.paths.binary,
                                               folder or self.workdir, self.display, env,
                                               closed)
        else:
            environment = sd.display_env(self.display, dict(env_changes or {}, **env))
            for name in [name for name, value in environment.items() if value is None]:
                del environment[name]
            self.show = sd.start_show(binary or self.paths.binary, folder or self.workdir,
                                      self.display, env=environment, arguments=arguments)
        self.processes.append(self.show)
        return self.show

    def counter_words(self):
        """(frames drawn, bytes on the heap, X spin step, Y spin step, idle
        passes, last quad's width) as the frame counter counts them; zeros before it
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
        return self.counter_words()[0]

    def passes(self):
        return self.counter_words()[4]

    def particle_half_size(self):
        """Half the width of the last quad drawn: in the fountain, of a particle."""
        return self.counter_words()[5] / 2

    def spin_speeds(self):
        """The degrees the cube turned about X and Y on its last frame."""
        return self.counter_words()[2:4]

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


def start_show_with_closed(binary, folder, display, env, closed):
    """sd.start_show, with the given standard descriptors closed in the show."""
    def close_them():
        for descriptor in closed:
            os.close(descriptor)
    return subprocess.Popen([binary], cwd=folder, env=sd.display_env(display, env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True,
                            preexec_fn=close_them)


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


def copy_default_pictures(paths, folder):
    for name in sd.PICTURES:
        shutil.copy(os.path.join(paths.pictures, name), os.path.join(folder, name))


def flat(rgb):
    return lambda x, y: rgb


def write_flat_pictures(fx, logo=None):
    """The three pictures in one colour each (the logo as `logo` gives it) in
    the case's folder."""
    def write(name, width, height, colour_at):
        sd.write_bmp(fx.paths.bmp_tool, os.path.join(fx.workdir, name), width, height, colour_at)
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


def expect_no_question(fx):
    check(QUESTION_CAPTION not in sd.window_captions(fx.display),
          "the fullscreen question came although an option asks for none")


def expect_quiet(fx, allowed_err=b""):
    out, err = fx.show.communicate(timeout=sd.PATIENCE_S)
    check(not out and err == allowed_err, "the show printed %r on stdout and %r on stderr"
          % (out[:300], err[:300]))


# ------------------------------------------------------------ ways out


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


# What the show says on stderr about each damaged picture, after its name.
PICTURE_REASONS = {
    "missing": "No such file or directory",
    "garbage": "not a BMP picture",
    "truncated": "cut short before the end of its pixels",
}


def install_stage(fx):
    """cmake --install into a staging folder with /usr as the prefix: the
    staging folder and the launcher, which desktop-file-validate passes."""
    stage = os.path.join(fx.workdir, "stage")
    env = dict(os.environ, DESTDIR=stage)
    result = subprocess.run(["cmake", "--install", fx.paths.build_dir, "--prefix", "/usr"],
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


SAVER_TIMEOUT_S = 2


def saver_state(fx):
    """(state, idle milliseconds) of the MIT-SCREEN-SAVER extension."""
    state, idle = fx.probe("saver").split()
    return state, int(idle.split("=")[1])
