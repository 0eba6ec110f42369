"""The README's pictures of the show, taken on a private 640 x 480 screen:
a still of each scene, and an animation filmed from the frames it draws."""

import glob
import os
import shutil
import subprocess
import tempfile
import time

from .pixels import CONVERT, difference, screenshot
from .screen import ScreenChanges, find_show_window, press, press_until
from .servers import start_xvfb, stop_process
from .show import start_show
from .waits import DriverError, wait_until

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
    xvfb = start_xvfb(640, 480, 24)
    display = xvfb.display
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
    xvfb = start_xvfb(640, 480, 24)
    display = xvfb.display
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
