"""Wayland: the show under weston, natively and through Xwayland."""

import pytest
import show_driver as sd
from show_driver import CheckFailure, check
from show_fixture import (BANNER_RGB, UNITS_PER_HEIGHT, banner_span_or_none,
                          hold_escape_until_exit, is_cube, scene_row, write_flat_pictures)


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
                                    "LD_PRELOAD": fx.paths.frame_counter,
                                    "E2E_FRAME_COUNT_FILE": fx.counter_path})
    if native:
        env.pop("DISPLAY")
        env.update(WAYLAND_DISPLAY=socket, SDL_VIDEODRIVER="wayland")
    fx.show = sd.start_show(fx.paths.binary, fx.workdir, None, env=env, arguments=arguments)
    fx.processes.append(fx.show)


@pytest.mark.parametrize("native", [True, False], ids=["native", "xwayland"])
def test_wayland(fx, native):
    """Under weston, natively (SDL's Wayland driver) or through Xwayland: the
    banner is centred in the full screen at the screen's scale, Space shows the
    cube, Esc ends the show with 0."""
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


def test_wayland_native_desktop(fx):
    """--desktop under weston, natively: the show covers the whole output,
    panel and all; Esc ends it with 0."""
    start_under_weston(fx, True, ("--desktop",))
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


# Through Xwayland the show asks weston's X window manager for the same window,
# which it gives when the machine is idle but, under load, leaves out about
# half the time (the window then sits below the panel as a plain one): no case
# until that is understood.
