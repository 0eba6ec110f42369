"""The show's windows on the screen and what a user does to them: finding the
window and the message boxes, their places and buttons, key presses paced by
the show's own idle passes, pointer clicks, and a window manager's close
request."""

import ctypes
import re

from .pixels import crop, region_stats, screenshot
from .servers import x_tool
from .show import TITLE
from .waits import PATIENCE_S, DriverError, wait_until

# Idle passes a key stays down, and then up: the second pass after the press
# is the first whose message pass has surely taken it, the third has applied
# the controls with it (tools counting passes count each before its swap).
KEY_PASSES = 3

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


def screen_size(display):
    """The screen's present size in pixels, (width, height)."""
    return window_geometry(display, "root")[2:]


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


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33  # the X event type


def _xlib():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def close_request(display, window):
    """Sends the window what a window manager sends when the user closes it:
    WM_PROTOCOLS with WM_DELETE_WINDOW, to the client that made the window."""
    xlib = _xlib()
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise DriverError("cannot open the display %s" % display)
    try:
        event = _Event()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = int(window)
        event.xclient.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event)):
            raise DriverError("the close request to window %s was not sent" % window)
        xlib.XSync(connection, 0)
    finally:
        xlib.XCloseDisplay(connection)


# ---------------------------------------------------------------- keys
#
# The show looks at its keys once per idle pass, after it has taken every
# pending message: a press and release that both arrive between two passes
# count as one press held for one pass, and a release followed by the next
# press is no release at all, so that press does not count. So a key stays
# down, and then up, for a number of the show's idle passes, never for a fixed
# time: each press then counts once, and a held arrow acts on those passes. What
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
