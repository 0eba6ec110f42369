#!/usr/bin/env python3
"""Drives the real show on an X display: starts a private Xvfb, starts the
program in a folder of pictures, finds its window and message boxes, sends real
key presses, takes screenshots and reads their pixels.

Nothing here waits for a fixed time and then looks: the show has no clock and
runs as fast as the machine lets it, so every wait is for something to happen
(a window, a box, an idle pass of the show, a change on the screen), with a
generous deadline that ends as soon as it happens.

Used by the end-to-end tests and, through its command line, by scripts/run.sh
on machines without a display and by scripts/screenshots.sh:

    show_driver.py shots --binary PATH --pictures DIR --out DIR
    show_driver.py film --binary PATH --pictures DIR --grabber LIB --out FILE.webp

Only the Python standard library and the X tools xdotool, xwininfo and
ImageMagick's import are needed, and for writing pictures our rgb_to_bmp; the
real desktops (start_xorg, start_weston) need Xorg's dummy video driver,
weston, Xwayland and unshare.
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Tembrolis Ombrel2001"
# The show's three pictures, in the order it loads them from its folder.
PICTURES = ("zil3.bmp", "Ombrel.bmp", "zillogo.bmp")
IMPORT = "/usr/bin/import"
XORG = "/usr/lib/xorg/Xorg"
CONVERT = "/usr/bin/convert"
# How long anything may take to happen before a wait gives up. Generous, for
# a machine that is slow or busy; a wait ends as soon as its event comes.
PATIENCE_S = 120
# Idle passes a key stays down, and then up: the second pass after the press
# is the first whose message pass has surely taken it, the third has applied
# the controls with it (tools counting passes count each before its swap).
KEY_PASSES = 3


class DriverError(Exception):
    """Something the show did not do in time; the message says what."""


class CheckFailure(Exception):
    """A check of a test case that did not hold; the message says what."""


def check(condition, message):
    """Raises CheckFailure with the message unless the condition holds."""
    if not condition:
        raise CheckFailure(message)


def wait_until(what, predicate, timeout=PATIENCE_S, interval=0.02):
    """Polls predicate() until it returns something true and returns that;
    raises DriverError naming `what` when the deadline passes first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DriverError("%s did not happen within %d s" % (what, timeout))
        time.sleep(interval)


# ---------------------------------------------------------------- processes


def read_display_number(process, read_fd, what):
    """Reads the display number a server writes to its -displayfd pipe once it
    takes clients. The read ends when it does, or with end of file when the
    server dies first. Returns the display name."""
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read1(16)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        stop_process(process)
        raise DriverError("%s did not start" % what)
    return ":" + number.decode().strip()


def start_xvfb(width, height, depth=24):
    """Starts Xvfb on a free display number with one screen of the given mode.
    -noreset keeps the server's settings (screen saver) when the last client
    leaves. Returns (process, display name) once the server takes clients."""
    read_fd, write_fd = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
         "-screen", "0", "%dx%dx%d" % (width, height, depth)],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    os.close(write_fd)
    return process, read_display_number(process, read_fd, "Xvfb")


def start_xorg(config, log_path, depth=None):
    """Starts a real Xorg server with the dummy video driver on a free display
    number: unlike Xvfb it switches display modes through XRandR. The config
    file gives its modes (tests/e2e/xorg/); depth overrides its colour depth.
    Needs neither root nor a VT. Returns (process, display name)."""
    read_fd, write_fd = os.pipe()
    command = [XORG, "-displayfd", str(write_fd), "-config", config, "-noreset",
               "-nolisten", "tcp", "-logfile", log_path]
    if depth:
        command += ["-depth", str(depth)]
    process = subprocess.Popen(command, pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_fd)
    return process, read_display_number(process, read_fd, "Xorg")


def reserve_display_number(first=200):
    """Claims a display number nobody uses by creating its lock file, as X
    servers do. Returns (number, lock path); remove the lock when done."""
    for number in range(first, first + 500):
        lock = "/tmp/.X%d-lock" % number
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        return number, lock
    raise DriverError("no free display number")


# Run inside weston's own mount namespace: a private /tmp whose lock files make
# Xwayland skip every display number below the reserved one.
PLACE_XWAYLAND = (
    'mount -t tmpfs tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix || exit 1; i=0; '
    'while [ "$i" -lt "$1" ]; do echo "         1" > "/tmp/.X$i-lock"; i=$((i+1)); done; '
    'shift; exec "$@"')


def start_weston(host_display, runtime_dir, width, height):
    """Starts weston in a window of an X display (its x11 backend, which has a
    keyboard and a pointer) with Xwayland for X programs. runtime_dir must not
    be under /tmp, which weston's namespace replaces. Returns (process, the
    Xwayland display, the Wayland socket's path, the lock to remove)."""
    number, lock = reserve_display_number()
    socket_name = "wayland-tembrolis"
    env = display_env(host_display, {"XDG_RUNTIME_DIR": runtime_dir})
    try:
        process = subprocess.Popen(
            ["unshare", "--mount", "--map-root-user", "sh", "-c", PLACE_XWAYLAND, "sh",
             str(number), "weston", "--backend=x11-backend.so", "--width=%d" % width,
             "--height=%d" % height, "--use-pixman", "--idle-time=0",
             "--socket=" + socket_name, "--xwayland"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
    except OSError:
        os.remove(lock)
        raise
    display = ":%d" % number
    socket_path = os.path.join(runtime_dir, socket_name)

    def answering():
        if process.poll() is not None:
            raise DriverError("weston ended at start (exit code %d)" % process.returncode)
        # The first X client starts Xwayland.
        return os.path.exists(socket_path) and x_tool(display, ["xwininfo", "-root"],
                                                      check=False).returncode == 0

    try:
        wait_until("weston with Xwayland answering", answering, interval=0.1)
    except DriverError:
        stop_process(process)
        os.remove(lock)
        raise
    return process, display, socket_path, lock


def screen_size(display):
    """The screen's present size in pixels, (width, height)."""
    return window_geometry(display, "root")[2:]


def start_window_manager(display):
    """Starts openbox on the display and waits until it manages windows."""
    process = subprocess.Popen(
        ["openbox", "--sm-disable"], env=display_env(display),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def managing():
        if process.poll() is not None:
            raise DriverError("openbox ended with %d" % process.returncode)
        result = x_tool(display, ["wmctrl", "-m"], check=False)
        return result.returncode == 0 and "Name:" in result.stdout

    try:
        wait_until("openbox managing the screen", managing, interval=0.1)
    except DriverError:
        stop_process(process)
        raise
    return process


def stop_process(process):
    """Ends a process started here together with everything in its process
    group (the show's message boxes run in a forked child). SIGKILL, so that
    nothing a process does on the way out can hold the case up."""
    if process is None or process.returncode is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=PATIENCE_S)
    except subprocess.TimeoutExpired:
        pass


def display_env(display, extra=None):
    env = dict(os.environ)
    env["DISPLAY"] = display
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XAUTHORITY", None)
    if extra:
        env.update(extra)
    return env


def x_tool(display, command, check=True, timeout=PATIENCE_S):
    """Runs an X client tool against the display and returns its result."""
    result = subprocess.run(command, env=display_env(display), capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise DriverError("%s failed: %s" % (" ".join(command), result.stderr.strip()))
    return result


def start_show(binary, folder, display, extra_env=None, env=None):
    """Starts the program in the given folder, in a process group of its own,
    on the X display or else in the environment given."""
    return subprocess.Popen([binary], cwd=folder, env=env or display_env(display, extra_env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)


def wait_exit(process, timeout=PATIENCE_S):
    """Waits for the program to end; returns its exit code or None on timeout."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


# ---------------------------------------------------------------- windows


def viewable_windows(display, name):
    """Ids of the viewable windows whose name is exactly `name`."""
    result = x_tool(display, ["xdotool", "search", "--name", "^%s$" % re.escape(name)],
                    check=False)
    return [w for w in result.stdout.split() if w.isdigit() and is_viewable(display, w)]


def find_show_window(display, process=None, drawing=None, timeout=PATIENCE_S):
    """Returns the id of the show's window once the show draws in it. SDL may
    replace a window while it picks the GL visual, but never one that is
    drawn in: `drawing()` says whether the show has drawn a frame (a frame
    counter); without one, the window must show something other than black."""

    def found():
        if process is not None and process.poll() is not None:
            raise DriverError("the show ended (exit code %s) before its window appeared"
                              % process.returncode)
        if drawing is not None and not drawing():
            return None
        windows = viewable_windows(display, TITLE)
        if len(windows) != 1:
            return None
        if drawing is None and not shows_something(display, windows[0]):
            return None
        return windows[0]

    return wait_until("a viewable window titled %r that is drawn in" % TITLE, found,
                      timeout=timeout, interval=0.05)


def shows_something(display, window):
    """Whether any pixel of the window's area on the screen is not black."""
    x, y, width, height = window_geometry(display, window)
    image = screenshot(display)
    screen_width, screen_height, _ = image
    left, top = max(x, 0), max(y, 0)
    right, bottom = min(x + width, screen_width), min(y + height, screen_height)
    return right > left and bottom > top and region_stats(image, left, top, right,
                                                          bottom, 0)[1] > 0


def is_viewable(display, window):
    result = x_tool(display, ["xwininfo", "-id", str(window)], check=False)
    return "IsViewable" in result.stdout


def window_geometry(display, window):
    """Absolute position and size of the window's client area: (x, y, w, h)."""
    target = ["-root"] if window == "root" else ["-id", str(window)]
    out = x_tool(display, ["xwininfo"] + target).stdout
    values = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(r"%s:\s+(-?\d+)" % key, out)
        if not match:
            raise DriverError("xwininfo gave no %s" % key)
        values[key] = int(match.group(1))
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
            values["Width"], values["Height"])


def message_boxes(display, caption):
    """Ids of the viewable top-level windows with the caption. The message
    boxes are drawn by a forked child with plain Xlib; xdotool does not find
    them, the window tree does."""
    pattern = re.compile(r"^\s*(0x[0-9a-f]+) \"%s\"" % re.escape(caption), re.M)
    out = x_tool(display, ["xwininfo", "-root", "-tree"], check=False).stdout
    windows = [str(int(match.group(1), 16)) for match in pattern.finditer(out)]
    return [w for w in windows if is_viewable(display, w)]


def find_message_box(display, caption, timeout=PATIENCE_S):
    """Returns the id of the viewable message box with the caption, once it
    has the input focus: keys sent earlier could reach the window below."""

    def found():
        for window in message_boxes(display, caption):
            result = x_tool(display, ["xdotool", "mousemove", "--window", window, "10", "10",
                                      "windowfocus", "--sync", window], check=False)
            if result.returncode == 0:
                return window
        return None

    return wait_until("a message box captioned %r" % caption, found, timeout=timeout,
                      interval=0.05)


def window_captions(display):
    """Every named window on the display, as the window tree lists them."""
    out = x_tool(display, ["xwininfo", "-root", "-tree"], check=False).stdout
    return re.findall(r"^\s*0x[0-9a-f]+ \"([^\"]*)\"", out, re.M)


# ---------------------------------------------------------------- keys
#
# The show looks at its keys once per idle pass, after it has taken every
# pending message: a press and release that both arrive between two passes do
# nothing, and so does a release and the next press. So a key stays down, and
# then up, for a number of the show's idle passes, never for a fixed time. What
# counts the passes is a pace: PassCounter where the show runs with the test
# library that counts them, ScreenChanges where it does not (the Windows
# program under Wine, the release build).


class PassCounter:
    """Paces keys by the show's own count of idle passes: `read()` returns it."""

    def __init__(self, read, what="the show's idle passes"):
        self.read = read
        self.what = what

    def wait(self, passes=KEY_PASSES, alive=None):
        target = self.read() + passes

        def reached():
            if alive is not None and not alive():
                raise DriverError("the show ended while %s were awaited" % self.what)
            return self.read() >= target

        wait_until("%d more of %s" % (passes, self.what), reached, interval=0.002)


class ScreenChanges:
    """Paces keys by changes of the picture: the show presents a new picture
    on every idle pass (the fountain and the cube move on every frame), and
    each swap waits for the X server, so a change seen after a key went down
    comes from a pass at most one behind. One more change than passes."""

    def __init__(self, display, rect=None):
        self.display = display
        self.rect = rect

    def wait(self, passes=KEY_PASSES, alive=None):
        previous = self._shot()
        for seen in range(passes + 1):
            def changed():
                if alive is not None and not alive():
                    raise DriverError("the show ended while its picture was watched")
                image = self._shot()
                return image if image != previous else None
            previous = wait_until("picture change %d of %d" % (seen + 1, passes + 1), changed,
                                  interval=0.0)

    def _shot(self):
        width, height, pixels = screenshot(self.display)
        if self.rect is None:
            return pixels
        return crop((width, height, pixels), self.rect)[2]


def focus(display, window):
    """Moves the pointer onto the window and gives it the input focus."""
    x_tool(display, ["xdotool", "mousemove", "--window", str(window), "20", "20",
                     "windowfocus", "--sync", str(window)])


def key_down(display, key):
    """Puts a key down through XTEST (the focused window gets it)."""
    x_tool(display, ["xdotool", "keydown", key])


def key_up(display, key):
    x_tool(display, ["xdotool", "keyup", key])


def press(display, window, *keys, pace=None, alive=None):
    """Presses and releases keys in the show after focusing its window, each
    down for a few of its idle passes and then up for a few (see above); the
    pace counts them, by default through changes of the picture. Keys are
    never sent with --window: when a key ends the program or closes a box, its
    release would go to a window that no longer exists and the X server would
    keep the key down for the next program."""
    pace = pace or ScreenChanges(display)
    focus(display, window)
    for key in keys:
        key_down(display, key)
        try:
            pace.wait(alive=alive)
        finally:
            key_up(display, key)
        pace.wait(alive=alive)


def press_until(display, window, key, what, happened, timeout=PATIENCE_S):
    """Holds a key down until `happened()` (the program ended, the scene
    changed), then lets it go. For keys that act once however long they are
    held, this is a press that cannot be too short."""
    focus(display, window)
    key_down(display, key)
    try:
        return wait_until(what, happened, timeout=timeout)
    finally:
        key_up(display, key)


def tap(display, window, *keys):
    """Types keys into a window that waits for its events, such as a message
    box: it takes every event in turn, so no key can fall between two looks."""
    focus(display, window)
    x_tool(display, ["xdotool", "key"] + list(keys))


def box_buttons(display, box):
    """The centres of a message box's buttons, left to right. SDL draws them as
    lighter rectangles in the lower half of the box: the row there that
    crosses the most of them runs through all."""
    x, y, width, height = window_geometry(display, box)
    image = screenshot(display)
    screen_width, _, pixels = image

    def brightness(column, row):
        i = (row * screen_width + column) * 3
        return (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3

    background = brightness(x + 1, y + height - 2)
    best = []
    for row in range(y + height - 2, y + height // 2, -1):
        runs = []
        start = None
        for column in range(x, x + width + 1):
            light = column < x + width and brightness(column, row) > background + 20
            if light and start is None:
                start = column
            elif not light and start is not None:
                if column - start >= 20:  # a button, not a speck of text
                    runs.append(((start + column - 1) // 2, row))
                start = None
        if len(runs) > len(best):
            best = runs
    if not best:
        raise DriverError("no buttons in the box %s" % box)
    return best


def hover_box_button(display, box, index):
    """Moves the pointer onto a message box's button (0 is the leftmost) and
    waits until the box has drawn it as the one under the pointer. The box
    takes its events in turn, so by then it has taken every earlier one."""
    column, row = box_buttons(display, box)[index]
    x, y, width, height = window_geometry(display, box)
    rect = (x, y, x + width, y + height)
    before = crop(screenshot(display), rect)
    x_tool(display, ["xdotool", "mousemove", "--sync", str(column), str(row)])
    wait_until("the box drawing its button under the pointer",
               lambda: crop(screenshot(display), rect) != before)


def click_box_button(display, box, index):
    """Clicks a message box's button (0 is the leftmost) with the pointer."""
    column, row = box_buttons(display, box)[index]
    x_tool(display, ["xdotool", "mousemove", "--sync", str(column), str(row), "click", "1"])


# ---------------------------------------------------------------- pictures


def write_bmp(tool, path, width, height, colour_at):
    """A 24-bit BMP written by our own writer, the build's rgb_to_bmp at `tool`;
    colour_at(x, y) gives each pixel's (r, g, b), y counted from the bottom row."""
    pixels = bytearray()
    for y in reversed(range(height)):  # the tool takes the top row first
        for x in range(width):
            pixels += bytes(colour_at(x, y))
    result = subprocess.run([tool, str(width), str(height), path], input=bytes(pixels),
                            capture_output=True, timeout=30)
    if result.returncode != 0:
        raise DriverError("rgb_to_bmp failed: %s" % result.stderr.decode(errors="replace"))


def screenshot(display, png_path=None):
    """Captures the whole screen; returns an image (width, height, rgb bytes).
    Keeps a PNG copy when a path is given."""
    result = subprocess.run([IMPORT, "-window", "root", "-depth", "8", "ppm:-"],
                            env=display_env(display), capture_output=True, timeout=PATIENCE_S)
    if result.returncode != 0:
        raise DriverError("import failed: %s" % result.stderr.decode(errors="replace"))
    image = parse_ppm(result.stdout)
    if png_path:
        subprocess.run([CONVERT, "ppm:-", png_path], input=result.stdout, check=True,
                       timeout=PATIENCE_S)
    return image


def parse_ppm(data):
    match = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not match or int(match.group(3)) != 255:
        raise DriverError("not an 8-bit PPM picture")
    width, height = int(match.group(1)), int(match.group(2))
    pixels = data[match.end():match.end() + width * height * 3]
    if len(pixels) != width * height * 3:
        raise DriverError("short PPM picture")
    return (width, height, pixels)


def crop(image, rect):
    """The rectangle (left, top, right, bottom) of an image, as an image."""
    width, _, pixels = image
    left, top, right, bottom = rect
    out = bytearray()
    for y in range(top, bottom):
        out += pixels[(y * width + left) * 3:(y * width + right) * 3]
    return (right - left, bottom - top, bytes(out))


def region_stats(image, left, top, right, bottom, threshold=40):
    """Over the rectangle [left, right) x [top, bottom): the mean brightness
    (0..255, mean of the three channels) and the share of lit pixels (any
    channel above the threshold)."""
    width, _, pixels = image
    total = 0
    lit = 0
    count = 0
    for y in range(top, bottom):
        row = pixels[(y * width + left) * 3:(y * width + right) * 3]
        for i in range(0, len(row), 3):
            r, g, b = row[i], row[i + 1], row[i + 2]
            total += r + g + b
            if r > threshold or g > threshold or b > threshold:
                lit += 1
            count += 1
    if count == 0:
        return 0.0, 0.0
    return total / (3.0 * count), lit / count


def colour_share(image, rect, rgb, tolerance=40):
    """Share of pixels in the rectangle close to a colour."""
    width, _, pixels = image
    left, top, right, bottom = rect
    hits = 0
    count = 0
    for y in range(top, bottom):
        row = pixels[(y * width + left) * 3:(y * width + right) * 3]
        for i in range(0, len(row), 3):
            if (abs(row[i] - rgb[0]) <= tolerance and abs(row[i + 1] - rgb[1]) <= tolerance
                    and abs(row[i + 2] - rgb[2]) <= tolerance):
                hits += 1
            count += 1
    return hits / count if count else 0.0


def difference(first, second, left, top, right, bottom, threshold=24):
    """Share of pixels in the rectangle whose colour differs by more than the
    threshold in some channel between two screenshots of the same size."""
    width, _, a = first
    _, _, b = second
    changed = 0
    count = 0
    for y in range(top, bottom):
        start = (y * width + left) * 3
        end = (y * width + right) * 3
        row_a = a[start:end]
        row_b = b[start:end]
        for i in range(0, len(row_a), 3):
            if (abs(row_a[i] - row_b[i]) > threshold or abs(row_a[i + 1] - row_b[i + 1]) >
                    threshold or abs(row_a[i + 2] - row_b[i + 2]) > threshold):
                changed += 1
            count += 1
    return changed / count if count else 0.0


def desktop_entry(path):
    """The keys and values of a launcher (.desktop file)."""
    entry = {}
    with open(path) as desktop:
        for line in desktop:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


# ---------------------------------------------------------------- screenshots

# Picture changes each scene shows before its screenshot: every change is at
# least one frame, and the fountain has risen after a few dozen.
SHOT_CHANGES = 40
# Share of the stage's middle that differs when the cube has replaced the
# fountain: the cube covers most of it, the fountain's particles little.
CUBE_CHANGE = 0.25


def stage_middle(image):
    width, height, _ = image
    return (width * 3 // 10, height * 4 // 10, width * 7 // 10, height * 9 // 10)


def take_scene_shots(binary, pictures, out_dir, seconds=2.0):
    """Runs the show on a private 640 x 480 screen, saves fountain.png, switches
    to the cube once, saves cube.png and ends the show with Esc. Each scene
    runs for `seconds` and at least SHOT_CHANGES pictures first. Returns the
    two paths and the show's exit code."""
    os.makedirs(out_dir, exist_ok=True)
    fountain = os.path.join(out_dir, "fountain.png")
    cube = os.path.join(out_dir, "cube.png")
    xvfb, display = start_xvfb(640, 480, 24)
    show = None
    alive = lambda: show.poll() is None
    try:
        show = start_show(binary, pictures, display)
        window = find_show_window(display, show)
        pace = ScreenChanges(display)
        started = time.monotonic()
        pace.wait(SHOT_CHANGES, alive)
        time.sleep(max(0.0, started + seconds - time.monotonic()))
        fountain_image = screenshot(display, fountain)
        press_until(display, window, "space", "the cube after Space",
                    lambda: difference(fountain_image, screenshot(display), *stage_middle(
                        fountain_image)) > CUBE_CHANGE)
        started = time.monotonic()
        pace.wait(SHOT_CHANGES, alive)
        time.sleep(max(0.0, started + seconds - time.monotonic()))
        screenshot(display, cube)
        press_until(display, window, "Escape", "the end of the show after Esc",
                    lambda: not alive())
        return fountain, cube, show.returncode
    finally:
        stop_process(show)
        stop_process(xvfb)


# The README's animation: every 4th frame the show draws, 75 of the fountain
# from its start, then Space and 75 of the cube, played at 25 a second.
FILM_EVERY = 4
FILM_FOUNTAIN_FRAMES = 75
FILM_FRAMES = 150
FILM_DELAY_CS = 4  # hundredths of a second per frame
FILM_QUALITY = 85
FILM_MAX_BYTES = 2 * 1024 * 1024


def film_scenes(binary, pictures, grabber, out_path):
    """Runs the show on a private 640 x 480 screen with the frame grabber
    preloaded, presses Space once the fountain part is filmed and Esc once
    all frames are, and puts the frames together as an animated WebP with
    ImageMagick. Returns the show's exit code."""
    if not os.path.isfile(grabber):
        raise DriverError("no frame grabber at %s" % grabber)
    folder = tempfile.mkdtemp(prefix="tembrolis-film-")
    frames = os.path.join(folder, "frame-*.ppm")
    env = {"LD_PRELOAD": grabber, "TEMBROLIS_GRAB_DIR": folder,
           "TEMBROLIS_GRAB_EVERY": str(FILM_EVERY), "TEMBROLIS_GRAB_LIMIT": str(FILM_FRAMES)}
    xvfb, display = start_xvfb(640, 480, 24)
    show = None
    try:
        show = start_show(binary, pictures, display, env)
        window = find_show_window(display, show)

        def wait_for_frames(count):
            def grabbed():
                if show.poll() is not None:
                    raise DriverError("the show ended after %d of %d frames"
                                      % (len(glob.glob(frames)), count))
                return len(glob.glob(frames)) >= count
            wait_until("%d frames grabbed" % count, grabbed)
        wait_for_frames(FILM_FOUNTAIN_FRAMES)
        press(display, window, "space")
        wait_for_frames(FILM_FRAMES)
        press_until(display, window, "Escape", "the end of the show after Esc",
                    lambda: show.poll() is not None)
        code = show.returncode
        subprocess.run([CONVERT, "-delay", str(FILM_DELAY_CS), "-loop", "0"] +
                       sorted(glob.glob(frames)) +
                       ["-quality", str(FILM_QUALITY), out_path], check=True, timeout=600)
        size = os.path.getsize(out_path)
        if size > FILM_MAX_BYTES:
            raise DriverError("%s has %d bytes, more than %d" % (out_path, size,
                                                                 FILM_MAX_BYTES))
        return code
    finally:
        stop_process(show)
        stop_process(xvfb)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    shots = sub.add_parser("shots", help="screenshots of both scenes on a virtual display")
    shots.add_argument("--binary", required=True)
    shots.add_argument("--pictures", required=True, help="folder holding the three pictures")
    shots.add_argument("--out", required=True, help="folder for fountain.png and cube.png")
    shots.add_argument("--seconds", type=float, default=2.0,
                       help="how long each scene runs before its screenshot")
    film = sub.add_parser("film", help="an animated WebP of both scenes on a virtual display")
    film.add_argument("--binary", required=True)
    film.add_argument("--pictures", required=True, help="folder holding the three pictures")
    film.add_argument("--grabber", required=True, help="the frame grabber library")
    film.add_argument("--out", required=True, help="the .webp file to write")
    args = parser.parse_args()
    try:
        if args.command == "film":
            code = film_scenes(os.path.abspath(args.binary), os.path.abspath(args.pictures),
                               os.path.abspath(args.grabber), os.path.abspath(args.out))
            print("film:     %s" % args.out)
        else:
            fountain, cube, code = take_scene_shots(os.path.abspath(args.binary),
                                                    os.path.abspath(args.pictures),
                                                    os.path.abspath(args.out), args.seconds)
            print("fountain: %s" % fountain)
            print("cube:     %s" % cube)
    except DriverError as error:
        print("show_driver: %s" % error, file=sys.stderr)
        return 1
    if code != 0:
        print("show_driver: the show ended with exit code %d" % code, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
