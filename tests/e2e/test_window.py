"""The show's window under a window manager: minimised, it stops drawing;
resized, the picture keeps its shape."""

import show_driver as sd
from show_driver import check
from show_fixture import BANNER_RGB, answer_question, check_banner_centred, write_flat_pictures


# Idle passes without a frame that show the show has stopped drawing, and
# passes more that it must stay stopped for.
STOPPED_PASSES = 50
STILL_PASSES = 500


def test_minimise(fx):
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
        words = fx.counter_words()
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


def test_resize(fx):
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
