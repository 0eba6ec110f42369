"""The browser table, the query string as the command line: ?version, ?help
and mistakes as the desktop prints them, ?window without the question,
?show-fps's line, ?fps's pace, ?geometry's size, ?cube and ?switch-every."""

import os
import subprocess

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from show_driver import check
from web_page import PATIENCE_S, VIEWPORT

def test_query_is_the_command_line(browser, urls, native):
    """The texts and mistakes need no window: the page says what the desktop
    program prints, on the stream it prints it to, and its exit code."""
    queries = [("?version", ["--version"]), ("?help", ["-h"]), ("?bogus", ["--bogus"]),
               ("?fps=0", ["--fps", "0"]), ("?fps", ["--fps"])]
    for query, arguments in queries:
        desktop = subprocess.run([os.path.join(native, "tembrolis")] + arguments,
                                 capture_output=True, text=True, timeout=PATIENCE_S,
                                 env=dict(os.environ, DISPLAY=""))
        browser.open(urls["site"] + query)
        browser.wait_end(desktop.returncode)
        said = (desktop.stdout + desktop.stderr).rstrip("\n")
        check(said != "" and browser.lines().rstrip("\n") == said,
              "%s shows %r, the desktop prints %r" % (query, browser.lines(), said))
        check(browser.box() is None and browser.frames() == 0, "%s started the show" % query)


def test_options_from_the_query(browser, urls):
    """?window&show-fps&fps=20: no question, the rate line, at most 20/s."""
    browser.open(urls["site"] + "?window&show-fps&fps=20")
    browser.wait_frames()
    check(browser.box() is None, "?window asked the question")
    rate_line = browser.wait("the --show-fps line in the console", lambda: [
        entry["message"] for entry in browser.driver.get_log("browser")
        if "FPS" in entry["message"]])
    check("frames in" in rate_line[0], "console line %r" % rate_line[0])
    overlay = browser.js("var o = document.getElementById('frame-rate');"
                         " return o.hidden ? null : o.textContent")
    check(overlay is not None and "frames in" in overlay and "FPS" in overlay,
          "the --show-fps line over the canvas: %r" % overlay)
    frames, since = browser.js("return [showTest.framesShown, performance.now()]")
    browser.wait_frames(40)
    frames_then, now = browser.js("return [showTest.framesShown, performance.now()]")
    rate = (frames_then - frames) * 1000.0 / (now - since)
    check(rate <= 21.0, "?fps=20 drew %.1f frames a second" % rate)


def test_geometry_from_the_query(browser, urls):
    """?geometry=WxH is --geometry: no question, and the canvas, shown at that
    size where the page has room, draws at that size (at a pixel ratio of 1)
    with the picture's viewport on all of it."""
    browser.open(urls["site"] + "?geometry=600x200")
    browser.wait_frames()
    check(browser.box() is None, "?geometry asked the question")
    size = browser.js("var c = document.getElementById('canvas');"
                      "return [c.width, c.height, c.clientWidth, c.clientHeight];")
    check(size == [600, 200, 600, 200], "canvas size %s" % size)
    check(browser.js(VIEWPORT) == [0, 0, 600, 200], "viewport %s" % browser.js(VIEWPORT))
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)


def test_scenes_from_the_query(browser, urls):
    """?cube starts with the cube, and ?switch-every=1 brings the fountain on
    the clock, as on the desktop."""
    browser.open(urls["site"] + "?window&cube")
    browser.wait_frames()
    check(browser.box() is None, "?window asked the question")
    check(browser.controls()[3] == 0, "?cube started with the fountain")
    # On the clock the first switch may come before the first frames have
    # been counted on a busy machine: the scenes are followed, not timed.
    browser.open(urls["site"] + "?window&cube&switch-every=1")
    browser.wait("the fountain a second on", lambda: browser.frames() > 0 and
                 browser.controls()[3] != 0)
    browser.wait("the cube again a second later", lambda: browser.controls()[3] == 0)
