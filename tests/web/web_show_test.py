"""The browser table, the show itself: "Start in the page": the banner
centred at the top and particles below, Space, the cube; the arrows change
the spin, keypad + and - the particles, Space and the arrows do not scroll the
page, Esc ends with "exit code 0"; the fountain after 300 frames at 640 x 480
is, bit for bit, the desktop build's; batched immediate mode draws what
unbatched draws (the table of immediate_batch_table.cpp); a lost WebGL
context ends the show as a lost display does, and its return starts the show
again by itself."""

import os
import subprocess

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import show_driver as sd
from show_driver import CheckFailure, check
from web_page import (HELD_FRAMES, PARTICLE_FLOATS, PATIENCE_S, centre_share,
                      check_banner_and_fountain, f32)

def test_in_the_page_and_both_scenes(browser, urls):
    """Start in the page: fountain, Space, cube; the buffer at the displayed size."""
    browser.start_in_page(urls["site"])
    check(browser.box() is None, "the question came in the page")
    browser.wait("the drawing buffer at the canvas's displayed size", browser.canvas_fits_display)
    fountain = browser.canvas_shot()
    check_banner_and_fountain(fountain, "fountain")
    width, height, _ = fountain
    below = sd.region_stats(fountain, 0, height // 3, width, height)[1]
    check(below > 0.005, "no particles below the banner (lit %.4f)" % below)
    browser.hold_key(Keys.SPACE, "the cube", lambda: browser.controls()[3] == 0)
    browser.wait_frames()
    cube = browser.canvas_shot()
    check_banner_and_fountain(cube, "cube")
    check(centre_share(cube) > 0.5 and centre_share(cube) > 3 * centre_share(fountain),
          "no cube in the middle (lit %.2f, fountain %.2f)" % (centre_share(cube),
                                                               centre_share(fountain)))
    # However it is turned, the cube stays within 180 pixels of the middle: a
    # vertex stream out of step draws spikes out to the edges.
    left = sd.region_stats(cube, 0, height // 3, width // 2 - 190, height)[1]
    right = sd.region_stats(cube, width // 2 + 190, height // 3, width, height)[1]
    check(max(left, right) < 0.002, "the cube reaches the sides (lit %.4f, %.4f)" % (left, right))
    browser.hold_key(Keys.SPACE, "the fountain again", lambda: browser.controls()[3] != 0)


def test_keys(browser, urls):
    """keys: arrows spin, keypad +/- size, no scrolling, Esc ends with 0."""
    browser.start_in_page(urls["site"])
    scrollable = browser.js("return document.documentElement.scrollHeight > innerHeight")
    check(scrollable, "the page is too short to show scrolling")
    # The keys that scroll a page are the show's while the canvas has the focus.
    scrolled = browser.js("return window.scrollY")
    for key in (Keys.PAGE_DOWN, Keys.END, Keys.SPACE, Keys.SPACE, Keys.ARROW_DOWN, Keys.ARROW_UP):
        ActionChains(browser.driver).send_keys(key).perform()
    browser.wait_frames(5)
    check(browser.js("return window.scrollY") == scrolled, "the show's keys scrolled the page")
    start = browser.controls()
    # Each arrow, held, steps one spin speed one way and leaves the other.
    arrows = [(Keys.ARROW_UP, 1, -1), (Keys.ARROW_DOWN, 1, +1), (Keys.ARROW_RIGHT, 2, +1),
              (Keys.ARROW_LEFT, 2, -1)]
    for key, index, sign in arrows:
        before = browser.controls()
        browser.hold_key(key, "spin change", lambda: (browser.controls()[index] - before[index])
                         * sign > 0)
        after = browser.controls()
        other = 3 - index
        check(after[other] == before[other], "an arrow changed the other spin: %s" % after)
    # Keypad + and -: one step of 0.1 per press, however long it is held.
    size = start[0]
    for key, step in ((Keys.ADD, 0.1), (Keys.SUBTRACT, -0.1), (Keys.SUBTRACT, -0.1)):
        before = browser.controls()[0]
        browser.hold_key(key, "particle size change", lambda: browser.controls()[0] != before)
        browser.wait_frames(5)
        size = f32(size + step)
        check(browser.controls()[0] == size,
              "particle size %r after a keypad press, expected %r" % (browser.controls()[0], size))
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)
    ActionChains(browser.driver).key_up(Keys.ESCAPE).perform()


def test_fountain_as_on_the_desktop(browser, urls, native):
    """the fountain after 300 frames at 640x480 is the desktop's, bit for bit."""
    browser.open(urls["site"])
    browser.wait_start_screen()
    # The canvas shown at 640 x 480 at a pixel ratio of 1: the desktop's window.
    browser.js("document.getElementById('stage').style.width = '640px';")
    browser.js("showTest.holdAtFrame = %d;" % HELD_FRAMES)
    browser.driver.find_element(By.ID, "start-in-page").click()
    browser.wait("the show held at frame %d" % HELD_FRAMES,
                 lambda: browser.js("return showTest.held"))
    check(browser.canvas_fits_display() == [640, 480] and browser.js("return devicePixelRatio") == 1,
          "the buffer is not 640 x 480: %s" % browser.js(
              "var c = document.getElementById('canvas'); return [c.width, c.height]"))
    words = browser.js("""var p = Module._tembrolis_particles() >> 2;
                          return Array.prototype.slice.call(HEAPU32.subarray(p, p + %d));"""
                       % PARTICLE_FLOATS)
    web = " ".join("%08x" % word for word in words)
    result = subprocess.run([os.path.join(native, "web_reference"), "fountain", str(HELD_FRAMES),
                             urls["folder"]], capture_output=True, text=True, timeout=PATIENCE_S)
    desktop = result.stdout.strip()
    check(result.returncode == 0 and len(desktop.split()) == PARTICLE_FLOATS,
          "the desktop reference failed: %s" % result.stderr)
    if web != desktop:
        differing = [i for i, (a, b) in enumerate(zip(web.split(), desktop.split())) if a != b]
        raise CheckFailure("%d of %d floats differ, first at particle %d field %d: %s vs %s" % (
            len(differing), PARTICLE_FLOATS, differing[0] // 5, differing[0] % 5,
            web.split()[differing[0]], desktop.split()[differing[0]]))
    browser.js("showTest.release();")
    browser.wait_frames()
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)


LOSE_CONTEXT = "GLctx.getExtension('WEBGL_lose_context')"


def test_context_lost_and_restored(browser, urls):
    """A lost WebGL context is the show's lost display: one line, exit code
    1; when the browser gives the context back, the page starts the show
    again by itself, as it was started (here in the page)."""
    browser.start_in_page(urls["site"])
    browser.js("window.loseContext = %s; loseContext.loseContext();" % LOSE_CONTEXT)
    browser.wait_end(1)
    check(browser.lines().strip() == "tembrolis: the WebGL context was lost",
          "the page says %r" % browser.lines())
    browser.js("window.beforeRestore = true; loseContext.restoreContext();")
    browser.wait("the page started again", lambda: browser.js("return !window.beforeRestore"))
    browser.wait_frames()
    check(browser.box() is None, "the restart asked the question")
    check(browser.lines() == "", "lines after the restart: %r" % browser.lines())


def test_batched_immediate_mode(browser, urls):
    """Runs of glBegin/glEnd drawn as one draw call give the pixels of the
    runs drawn one by one, through state changes, binds and read-backs."""
    browser.open(urls["site"] + "programs/immediate_batch_table.html")
    code = browser.wait("the table's end", lambda: browser.js(
        "return table.exitCode === null ? null : [table.exitCode]"))[0]
    lines = browser.js("return table.lines")
    failed = [line for line in lines if not line.startswith("pass ")][:-1]
    check(code == 0 and lines and lines[-1] == "0 failed" and not failed,
          "exit code %d: %s" % (code, "; ".join(failed or lines[-1:])))
