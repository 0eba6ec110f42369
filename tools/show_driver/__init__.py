"""Drives the real show on an X display, for the tests and the benchmarks:
starts private servers, starts the program in a folder of pictures, finds its
window and message boxes, sends real key presses, takes screenshots and reads
their pixels; and runs the Windows program under Wine the same way.

Its modules, by job (each calls only those above it):
    waits    waiting for something to happen; DriverError, CheckFailure, check
    servers  Xvfb, Xorg with the dummy driver, weston, openbox; ending them
    show     the show's title, box texts and pictures; starting it
    pixels   screenshots, PPM, regions, colour shares; pictures to load
    screen   windows, boxes, keys paced by the show's passes, close requests
    shots    the README's stills and animation
    browser  the web build served on 127.0.0.1, and headless Chromium's flags
    wine     the Windows program under Wine
and __main__, the command line for the stills and the animation.

Every user imports it one way, with tools/ on PYTHONPATH (the build's tests
and the scripts put it there):

    import show_driver as sd

This module gives the names of waits, servers, show, pixels and screen;
shots, wine and browser are imported by name where they are used.

Only the Python standard library and the X tools xdotool, xwininfo and
ImageMagick's import are needed, and for writing pictures our rgb_to_bmp; the
real desktops need Xorg's dummy video driver, weston, Xwayland and unshare.
"""

from .pixels import (colour_share, crop, difference, parse_ppm, region_stats,  # noqa: F401
                     screenshot, write_bmp)
from .screen import (KEY_PASSES, PassCounter, ScreenChanges, box_buttons,  # noqa: F401
                     click_box_button, close_request, find_message_box, find_show_window,
                     focus, hover_box_button, is_viewable, key_down, key_up, message_boxes,
                     press, press_until, screen_size, shows_something, tap, viewable_windows,
                     window_captions, window_geometry)
from .servers import (DESKTOP_CONFIG, DESKTOP_SIZE, HEAD_LAYOUTS, TWO_HEADS_CONFIG,  # noqa: F401
                      XORG, XORG_CONFIGS, XServer, display_env, reserve_display_number,
                      set_head_layout, start_weston, start_window_manager, start_xorg,
                      start_xvfb, stop_process, x_tool, xorg_available)
from .show import (CLOSE_CAPTION, CLOSE_TEXT, PICTURES, QUESTION_CAPTION,  # noqa: F401
                   QUESTION_TEXT, TITLE, desktop_entry, desktop_groups, start_show,
                   wait_exit)
from .waits import PATIENCE_S, CheckFailure, DriverError, check, wait_until  # noqa: F401
