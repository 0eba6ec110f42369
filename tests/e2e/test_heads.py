"""Several monitors: two heads on one Xorg dummy server, as a user with two
monitors has them. The show switches the primary head alone (or the one
--monitor names) and covers it; after every way out the whole layout is as it
was, and a change the user made meanwhile stays."""

import signal

import pytest
import show_driver as sd
from screen_layout import (SHOW_MODE, expect_layout, expect_show_on, primary_of, screen_layout,
                           two_heads)
from show_driver import check
from show_fixture import (end_with_close_request, end_with_escape, end_with_signal,
                          write_flat_pictures)


HEAD_WAYS_OUT = {  # name: (what ends the show, its exit code)
    "escape": (end_with_escape, 0),
    "close": (end_with_close_request, 0),
    "sigterm": (end_with_signal(signal.SIGTERM), 0),
    "sigkill": (end_with_signal(signal.SIGKILL), -signal.SIGKILL),
    "sigsegv": (end_with_signal(signal.SIGSEGV), -signal.SIGSEGV),
}


@pytest.mark.parametrize("way_out, layouts, monitor",
                         [(name, tuple(sd.HEAD_LAYOUTS), None) for name in HEAD_WAYS_OUT]
                         + [("escape", ("primary_left", "primary_right"), 1)],
                         ids=list(HEAD_WAYS_OUT) + ["monitor_1"])
def test_heads(fx, way_out, layouts, monitor):
    """The show on two heads, each layout on a fresh server: the primary head
    (or the --monitor one, 1 being the other head) at 640 x 480 under the
    show's window, the other head untouched; after the way out the whole
    layout exactly as before and no process of the show left."""
    end, code = HEAD_WAYS_OUT[way_out]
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


# The ways out after a change of the user's, each on a fresh server.
USER_CHANGE_WAYS_OUT = ("escape", "close", "sigkill")


@pytest.mark.parametrize("change", USER_CHANGES)
def test_heads_user(fx, change):
    """The user changes the layout while the show runs; after each way out (a
    fresh server each) the user's change stays. What the show itself changed
    and the user left alone is put back: an output the user did not touch
    runs its desktop mode again."""
    write_flat_pictures(fx)
    for way_out in USER_CHANGE_WAYS_OUT:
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


# A mode of the user's own, which only the user's head offers.
USER_MODE = "1000x700"
USER_MODE_TIMINGS = "58.0 1000 1040 1160 1320 700 701 704 730 -hsync +vsync".split()


def test_heads_restore_refused(fx):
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
