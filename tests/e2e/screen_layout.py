"""The screen's whole layout as xrandr and xdpyinfo tell it, for the cases on
real desktops with one head or two: made, compared and waited for."""

import re

import show_driver as sd
from show_driver import CheckFailure, check


# The mode the show switches its head to.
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
