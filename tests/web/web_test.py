#!/usr/bin/python3
"""The browser table: the web build's site in headless Chromium, driven by selenium.

Each case starts a fresh browser (a profile of its own) on the site, served
from 127.0.0.1 on a port of its own, and presses real keys and touches in the
page:

  the page on a phone (portrait and landscape), a tablet, a laptop and a
  desktop screen: laid out at the screen's width, nothing wider, the canvas
  and every box inside the screen, every button at least 44 CSS px, the
  drawing buffer at the displayed size times the pixel ratio; the touch
  controls through touch events: Space the cube, + and - the particles, an
  arrow held for N passes N spin steps, two held at once, End the end, a drag
  over the canvas no scrolling; on a desktop the same controls held with the
  mouse, the keys staying the canvas's; Start with fullscreen granted: the 640 x 480
  mode scaled to fill the screen, no question, Esc ends; Start in an iframe
  that may not go fullscreen: the question "Vunt GL", Yes runs the show in the
  page, No shows "Program Will Now Close." and ends with exit code 1, as on
  the desktop, and "Start again" brings the start back; "Start in the page":
  the banner centred at the top and particles below, Space, the cube; the
  arrows change the spin, keypad + and - the particles, Space and the arrows
  do not scroll the page, Esc ends with "exit code 0"; the "Fullscreen" button
  fills the screen through WM_SIZE, and the screen is kept awake while the
  show runs; a missing picture and a hostile one dropped in give the desktop
  build's line and exit code 1 (and the page names the box of the kept
  picture and the way back); the fountain after 300 frames at 640 x 480 is,
  bit for bit, the desktop build's; the query string is the command line
  (?version, ?help and mistakes as the desktop prints them, ?window without
  the question, ?show-fps's line, ?fps's pace); after one visit the show
  starts offline; the page installs (no installability errors, the icons at
  their sizes); a browser without WebGL is told so; a lost WebGL context ends the show as a
  lost display does, and its return starts the show again by itself; batched
  immediate mode draws what unbatched draws (the table of
  immediate_batch_table.cpp). In every case the console holds no uncaught
  error or unhandled rejection.

Usage: PYTHONPATH=tools web_test.py --site build/web/site --native build/debug/bin
  (--native: the desktop build's bin/, with tembrolis and web_reference;
  the web build's own test programs are taken from test-programs/ beside the
  site, or --programs)
Needs chromium, chromium-driver, python3-selenium (Debian's /usr/bin/python3)
and ImageMagick (convert).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import show_driver as sd
from show_driver import browser as browser_page
from show_driver import (CLOSE_CAPTION, CLOSE_TEXT, QUESTION_CAPTION, QUESTION_TEXT, CheckFailure,
                         check)

PATIENCE_S = 120  # every wait ends as soon as what it waits for is there
HELD_FRAMES = 300
PARTICLE_FLOATS = 50 * 5
WINDOW = (800, 600)  # smaller than the page, so that it could scroll


# ---------------------------------------------------------------- serving

def served_folder(site, programs):
    """The site at the root, under missing/ the site without zil3.bmp, and
    under programs/ the table's own programs."""
    root = tempfile.mkdtemp(prefix="web-test-site-")
    for name in os.listdir(site):
        os.symlink(os.path.abspath(os.path.join(site, name)), os.path.join(root, name))
    os.symlink(os.path.abspath(programs), os.path.join(root, "programs"))
    missing = os.path.join(root, "missing")
    os.mkdir(missing)
    for name in os.listdir(site):
        if name != "zil3.bmp":
            os.symlink(os.path.abspath(os.path.join(site, name)), os.path.join(missing, name))
    return root


# ---------------------------------------------------------------- the browser

class Browser:
    """Headless Chromium drawing WebGL in software, with a fresh profile."""

    def __init__(self, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="web-test-profile-")
        options = webdriver.ChromeOptions()
        for flag in browser_page.chromium_flags(WINDOW, self.profile) + list(extra_flags):
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(browser_page.CHROMEDRIVER), options=options)
        self.console = []

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def keep_console(self):
        try:
            self.console += [entry["message"] for entry in self.driver.get_log("browser")]
        except WebDriverException:
            pass

    def uncaught_errors(self):
        """The console's uncaught exceptions and unhandled rejections so far."""
        self.keep_console()
        return [line for line in self.console if "Uncaught" in line]

    def open(self, url):
        self.driver.get(url)

    def wait(self, what, predicate, timeout=PATIENCE_S):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = predicate()
            except WebDriverException:
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise CheckFailure("no %s within %d s" % (what, timeout))
            time.sleep(0.05)

    # -- the page
    def box(self):
        """The open message box as (caption, text, buttons), or None."""
        return self.js("""
            var box = document.getElementById('box');
            if (!box || !box.open) return null;
            return [document.getElementById('box-caption').textContent,
                    document.getElementById('box-text').textContent,
                    Array.prototype.map.call(document.querySelectorAll('#box-buttons button'),
                                             function(b) { return b.textContent; })];""")

    def wait_box(self, caption, text, buttons):
        shown = self.wait("message box \"%s\"" % caption, self.box)
        check(shown == [caption, text, buttons], "box shown: %s" % (shown,))

    def press_box_button(self, label):
        for button in self.driver.find_elements(By.CSS_SELECTOR, "#box-buttons button"):
            if button.text == label:
                button.click()
                return
        raise CheckFailure("no button %s in the box" % label)

    def ended(self):
        return self.js("""var e = document.getElementById('ending');
                          return e && !e.hidden ? document.getElementById('ended').textContent
                                                : null;""")

    def wait_start_screen(self):
        self.wait("the start screen", lambda: self.js(
            "var s = document.getElementById('start-screen');"
            "return !s.hidden && !document.getElementById('start').disabled"))

    def start_in_page(self, url):
        """Opens the page and starts the show with "Start in the page"; returns
        once it draws."""
        self.open(url)
        self.wait_start_screen()
        self.driver.find_element(By.ID, "start-in-page").click()
        self.wait_frames()

    def ask_question(self, urls):
        """Opens the page in an iframe of another origin that may not go
        fullscreen, and presses Start there: the question comes."""
        self.open(urls["framed"])
        self.driver.switch_to.frame("show")
        self.wait_start_screen()
        self.driver.find_element(By.ID, "start").click()
        self.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])

    def canvas_fits_display(self):
        """[buffer width, height] when the drawing buffer is the canvas's
        displayed size times the pixel ratio and GL's viewport covers it."""
        return self.js("""
            var c = document.getElementById('canvas'), r = c.getBoundingClientRect();
            var v = GLctx.getParameter(GLctx.VIEWPORT);
            var w = Math.round(r.width * devicePixelRatio), h = Math.round(r.height * devicePixelRatio);
            return c.width === w && c.height === h && v[2] === w && v[3] === h ? [w, h] : null;""")

    # -- screens and touches
    def emulate(self, width, height, ratio, touch):
        """The page as on a device of width x height CSS px at the pixel ratio."""
        landscape = width > height
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch,
            "screenWidth": width, "screenHeight": height,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": touch, "maxTouchPoints": 5})

    def centre_of(self, selector):
        rect = self.js("return document.querySelector(arguments[0]).getBoundingClientRect()"
                       ".toJSON()", selector)
        return rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2

    def touch(self, kind, points):
        """One touch event: kind touchStart, touchMove or touchEnd; points
        [(x, y)] of the fingers still down, each its own id."""
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i}
                                          for i, (x, y) in enumerate(points)]})

    def tap(self, selector):
        self.touch("touchStart", [self.centre_of(selector)])
        self.touch("touchEnd", [])

    def wait_end(self, code):
        text = self.wait("end of the show", self.ended)
        check(text == "The show ended (exit code %d)" % code, "the page says: %s" % text)

    def lines(self):
        return self.js("return document.getElementById('lines').textContent")

    def frames(self):
        return self.js("return window.showTest ? showTest.framesShown : 0")

    def wait_frames(self, more=10):
        start = self.frames()
        self.wait("%d frames drawn" % more, lambda: self.frames() >= start + more)

    def controls(self):
        """particleHalfSize, spinSpeedX, spinSpeedY, showFountain, as the program holds them."""
        return self.js("""var p = Module._tembrolis_controls() >> 2;
                          return [HEAPF32[p], HEAPF32[p + 1], HEAPF32[p + 2], HEAP32[p + 3]];""")

    def hold_key(self, key, what, happened):
        """Holds a key down until the program shows its effect, then lets go and
        waits until the program has drawn a few frames since: the release may
        reach it a frame after the driver returns."""
        ActionChains(self.driver).key_down(key).perform()
        try:
            self.wait(what, happened)
        finally:
            ActionChains(self.driver).key_up(key).perform()
        self.wait_frames(3)

    def canvas_shot(self):
        png = self.driver.find_element(By.ID, "canvas").screenshot_as_png
        ppm = subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"], input=png,
                             capture_output=True, check=True, timeout=PATIENCE_S).stdout
        return sd.parse_ppm(ppm)

    def decline_show(self, urls):
        """Answers the question with No and the closing box with OK; returns
        once the show has ended with 1."""
        self.ask_question(urls)
        self.press_box_button("No")
        self.wait_box(CLOSE_CAPTION, CLOSE_TEXT, ["OK"])
        self.press_box_button("OK")
        self.wait_end(1)


# ---------------------------------------------------------------- pictures

def lit_columns(image, top, bottom):
    width, _, pixels = image
    columns = set()
    for y in range(top, bottom):
        for x in range(width):
            i = (y * width + x) * 3
            if max(pixels[i], pixels[i + 1], pixels[i + 2]) > 40:
                columns.add(x)
    return columns


def check_banner_and_fountain(image, scene):
    width, height, _ = image
    columns = lit_columns(image, 0, height // 4)
    check(len(columns) > width // 4, "%s: no banner at the top" % scene)
    centre = (min(columns) + max(columns)) / 2.0
    check(abs(centre - width / 2.0) <= width * 0.03,
          "%s: banner centred at x %.0f" % (scene, centre))


def centre_share(image):
    width, height, _ = image
    return sd.region_stats(image, width * 3 // 8, height * 3 // 8, width * 5 // 8,
                           height * 5 // 8)[1]


# ---------------------------------------------------------------- the cases

def case_in_the_page_and_both_scenes(browser, urls, native):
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


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def case_keys(browser, urls, native):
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


VIEWPORT = "return Array.from(GLctx.getParameter(GLctx.VIEWPORT))"


# The canvas at 4:3 as large as the screen holds it, in fullscreen.
FILLS_SCREEN = """var c = document.getElementById('canvas');
    var w = Math.min(innerWidth, innerHeight * 4 / 3);
    return Math.abs(c.clientWidth - w) <= 1 && Math.abs(c.clientHeight - w * 3 / 4) <= 1;"""


def case_fullscreen_button_and_wake_lock(browser, urls, native):
    browser.start_in_page(urls["site"])
    awake = "var s = Module.wakeLockState; return !!(s && s.wanted && s.lock && !s.lock.released)"
    browser.wait("the screen kept awake", lambda: browser.js(awake))
    in_page = browser.wait("the buffer at the canvas's size", browser.canvas_fits_display)
    browser.driver.find_element(By.ID, "fullscreen").click()
    browser.wait("fullscreen", lambda: browser.js(
        "return document.fullscreenElement === document.getElementById('show')"))
    filled = browser.wait("the picture filling the screen", lambda: browser.js(FILLS_SCREEN) and
                          browser.canvas_fits_display() not in (None, in_page) and
                          browser.canvas_fits_display())
    check(browser.js("return document.activeElement.id") == "canvas",
          "the keys' focus left the canvas in fullscreen")
    browser.wait_frames()
    browser.js("document.exitFullscreen();")
    browser.wait("the canvas's size in the page back after %s" % filled,
                 lambda: browser.canvas_fits_display() == in_page)
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)
    check(not browser.js("var s = Module.wakeLockState; return s.wanted || !!s.lock"),
          "the screen is still kept awake after the show")


def case_refused_yes_runs_in_the_page(browser, urls, native):
    browser.ask_question(urls)
    browser.press_box_button("Yes")
    browser.wait_frames()
    check(not browser.js("return document.fullscreenElement"), "fullscreen after a refusal")
    browser.wait("the drawing buffer at the canvas's displayed size", browser.canvas_fits_display)
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)


def case_no_closes(browser, urls, native):
    browser.decline_show(urls)
    check(browser.frames() == 0, "frames were drawn after No")
    browser.driver.find_element(By.ID, "again").click()
    browser.driver.switch_to.default_content()
    browser.driver.switch_to.frame("show")
    browser.wait_start_screen()
    browser.driver.find_element(By.ID, "start").click()
    browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])


def case_fullscreen_granted(browser, urls, native):
    """Start is the gesture that takes the screen: the 640 x 480 mode, scaled
    to fill it at 4:3, with no question; Esc ends the show there."""
    browser.open(urls["site"])
    browser.wait_start_screen()
    browser.driver.find_element(By.ID, "start").click()
    browser.wait_frames()
    check(browser.box() is None, "the question came though fullscreen was granted")
    check(browser.js("return document.fullscreenElement === document.getElementById('show')"),
          "the show is not fullscreen")
    size = browser.js("var c = document.getElementById('canvas'); return [c.width, c.height]")
    check(size == [640, 480] and browser.js(VIEWPORT) == [0, 0, 640, 480],
          "the mode's buffer is %s, viewport %s" % (size, browser.js(VIEWPORT)))
    check(browser.js(FILLS_SCREEN), "the picture does not fill the screen at 4:3: %s" % browser.js(
        "var c = document.getElementById('canvas');"
        "return [c.clientWidth, c.clientHeight, innerWidth, innerHeight]"))
    note = browser.js("var n = document.getElementById('fullscreen-note');"
                      "return n.hidden ? '' : n.textContent")
    check("Esc" in note, "the page does not say what Esc does in fullscreen: %r" % note)
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)
    ActionChains(browser.driver).key_up(Keys.ESCAPE).perform()
    browser.wait("fullscreen left", lambda: browser.js("return !document.fullscreenElement"))


def case_fullscreen_left(browser, urls, native):
    """Leaving the fullscreen that Start was granted ends the mode: the show
    goes on in the page, its buffer the displayed size again, with the
    pointer shown over the canvas that the mode had hidden it over."""
    browser.open(urls["site"])
    browser.wait_start_screen()
    browser.driver.find_element(By.ID, "start").click()
    browser.wait_frames()
    check(browser.js("return Module.canvas.style.cursor") == "none",
          "the mode did not hide the pointer")
    browser.js("document.exitFullscreen()")
    browser.wait("fullscreen left", lambda: browser.js("return !document.fullscreenElement"))
    browser.wait("the buffer at the displayed size", lambda: browser.canvas_fits_display())
    browser.wait_frames()
    check(browser.js("return Module.canvas.style.cursor") != "none",
          "the pointer stays hidden over the canvas after fullscreen was left")
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)
    ActionChains(browser.driver).key_up(Keys.ESCAPE).perform()


def native_picture_line(native, path):
    result = subprocess.run([os.path.join(native, "web_reference"), "picture", path, "zil3.bmp"],
                            capture_output=True, text=True, timeout=PATIENCE_S)
    return result.stderr.strip()


def case_missing_picture(browser, urls, native):
    browser.open(urls["missing"])
    browser.wait_start_screen()
    browser.driver.find_element(By.ID, "start-in-page").click()
    browser.wait_end(1)
    expected = native_picture_line(native, "/nonexistent/zil3.bmp")
    check(browser.lines().strip() == expected,
          "line %r, the desktop says %r" % (browser.lines(), expected))
    # The end's box, which is in sight, says why too.
    why = browser.js("var w = document.getElementById('ending-why');"
                     "return w.hidden ? '' : w.textContent")
    check(why == expected, "the end says %r, not the line" % why)


# One row of the picture tests' table of hostile files: a sound 2 x 2 24-bit
# picture whose height is INT_MIN (-INT_MIN does not exist).
def hostile_picture():
    rows = b"\x10\x20\x30\x40\x50\x60\x00\x00" * 2
    info = struct.pack("<IiiHHIIiiII", 40, 2, -2 ** 31, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + rows


DROP = """
var file = new File([new Uint8Array(arguments[0])], 'hostile.bmp', {type: 'image/bmp'});
var transfer = new DataTransfer();
transfer.items.add(file);
var slot = document.querySelector('.slot[data-name="zil3.bmp"]');
['dragover', 'drop'].forEach(function(type) {
    slot.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                            cancelable: true}));
});
"""


def case_hostile_picture_dropped(browser, urls, native):
    browser.open(urls["site"])
    browser.wait_start_screen()
    bytes_ = hostile_picture()
    browser.js("window.beforeDrop = true;")
    browser.js(DROP, list(bytes_))
    # The page starts again with the picture.
    browser.wait("the page started again", lambda: browser.js("return !window.beforeDrop"))
    browser.wait_start_screen()
    chosen = browser.js("return document.querySelector('.slot[data-name=\"zil3.bmp\"] .chosen')"
                        ".textContent")
    check(chosen == "yours: hostile.bmp", "the particle slot says %r" % chosen)
    browser.driver.find_element(By.ID, "start-in-page").click()
    browser.wait_end(1)
    with tempfile.NamedTemporaryFile(suffix=".bmp") as file:
        file.write(bytes_)
        file.flush()
        expected = native_picture_line(native, file.name)
    check(expected.startswith("tembrolis: zil3.bmp: "), "the desktop gives %r" % expected)
    check(browser.lines().strip() == expected,
          "line %r, the desktop says %r" % (browser.lines(), expected))
    # The page says whose picture it is, in which box, and the way back.
    note = browser.js("var n = document.getElementById('picture-note');"
                      "return n.hidden ? '' : n.textContent")
    check("The particle" in note and "hostile.bmp" in note and
          '"Back to the default pictures"' in note, "the note on the kept picture: %r" % note)
    # And back to the default pictures: the show runs.
    browser.driver.find_element(By.ID, "defaults").click()
    browser.wait_start_screen()
    browser.driver.find_element(By.ID, "start-in-page").click()
    browser.wait_frames()
    check(browser.lines() == "", "lines after going back to the defaults: %r" % browser.lines())


def case_fountain_as_on_the_desktop(browser, urls, native):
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


def case_context_lost_and_restored(browser, urls, native):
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


def case_batched_immediate_mode(browser, urls, native):
    """Runs of glBegin/glEnd drawn as one draw call give the pixels of the
    runs drawn one by one, through state changes, binds and read-backs."""
    browser.open(urls["site"] + "programs/immediate_batch_table.html")
    code = browser.wait("the table's end", lambda: browser.js(
        "return table.exitCode === null ? null : [table.exitCode]"))[0]
    lines = browser.js("return table.lines")
    failed = [line for line in lines if not line.startswith("pass ")][:-1]
    check(code == 0 and lines and lines[-1] == "0 failed" and not failed,
          "exit code %d: %s" % (code, "; ".join(failed or lines[-1:])))


def case_query_is_the_command_line(browser, urls, native):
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


def case_options_from_the_query(browser, urls, native):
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


def case_geometry_from_the_query(browser, urls, native):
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


def case_scenes_from_the_query(browser, urls, native):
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


def case_no_webgl(browser, urls, native):
    browser.open(urls["site"])
    notice = browser.wait("the no-WebGL notice", lambda: browser.js(
        "var n = document.getElementById('no-webgl'); return n.hidden ? null : n.textContent"))
    check("WebGL" in notice, "notice: %r" % notice)
    check(browser.js("return typeof Module === 'undefined'"), "the program was started")


# ---------------------------------------------------------------- screens and touch

# (name, width, height in CSS px, pixel ratio, touch)
SCREENS = [("phone", 390, 844, 3, True), ("phone, landscape", 844, 390, 3, True),
           ("tablet", 768, 1024, 2, True), ("laptop", 1366, 768, 1, False),
           ("desktop", 1920, 1080, 1, False)]

# What a screen shows of the page: its width against the screen's, what
# sticks out of it, the canvas, the boxes open, the buttons too small to hit.
LAYOUT = """
function rect(e) { return e.getBoundingClientRect(); }
function shown(e) { var r = rect(e); return r.width > 0 && r.height > 0; }
function inside(e) {
    var r = rect(e);
    return r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 &&
           r.bottom <= innerHeight + 0.5;
}
function name(e) { return e.id || e.className || e.textContent.trim().slice(0, 20); }
var all = Array.prototype.slice.call(document.querySelectorAll('body *')).filter(shown);
var canvas = document.getElementById('canvas');
return {
    innerWidth: innerWidth, screenWidth: screen.width,
    scrollWidth: document.documentElement.scrollWidth,
    wider: all.filter(function(e) { var r = rect(e); return r.left < -0.5 ||
                                    r.right > innerWidth + 0.5; }).map(name).slice(0, 5),
    canvas: [rect(canvas).width, rect(canvas).height, inside(canvas)],
    boxesOutside: Array.prototype.slice.call(document.querySelectorAll('dialog[open], .overlay'))
        .filter(shown).filter(function(e) { return !inside(e); }).map(name),
    small: all.filter(function(e) { return e.tagName === 'BUTTON'; }).filter(function(e) {
        return rect(e).width < 44 || rect(e).height < 44; }).map(name),
    padsOutside: Array.prototype.slice.call(document.querySelectorAll('.pad')).filter(shown)
        .filter(function(e) { return !inside(e); }).map(name),
    pads: Array.prototype.slice.call(document.querySelectorAll('.pad')).filter(shown).length};
"""


def check_layout(browser, screen, moment):
    name, width, height, ratio, touch = screen
    seen = browser.js(LAYOUT)
    what = "%s, %s" % (name, moment)
    check(seen["innerWidth"] == width == seen["screenWidth"],
          "%s: laid out %s px wide on a %s px screen" % (what, seen["innerWidth"],
                                                       seen["screenWidth"]))
    check(seen["scrollWidth"] <= seen["innerWidth"] and not seen["wider"],
          "%s: %s px wide, sticking out: %s" % (what, seen["scrollWidth"], seen["wider"]))
    shown_width, shown_height, canvas_inside = seen["canvas"]
    check(canvas_inside, "%s: the canvas (%s x %s) is not wholly visible" % (
        what, shown_width, shown_height))
    check(abs(shown_width * 3 - shown_height * 4) <= 4, "%s: the canvas %s x %s is not 4:3" % (
        what, shown_width, shown_height))
    check(max(shown_width / width, shown_height / height) >= 0.6,
          "%s: the canvas %s x %s is far smaller than the screen" % (what, shown_width,
                                                                    shown_height))
    check(not seen["boxesOutside"], "%s: boxes outside the screen: %s" % (what,
                                                                          seen["boxesOutside"]))
    check(not seen["small"], "%s: buttons under 44 px: %s" % (what, seen["small"]))
    check(not seen["padsOutside"], "%s: controls out of reach: %s" % (what, seen["padsOutside"]))
    return seen


REFUSE_FULLSCREEN = ("Element.prototype.requestFullscreen = function() {"
                     " return Promise.reject(new TypeError('refused')); };")


def screen_case(screen):
    def case(browser, urls, native):
        name, width, height, ratio, touch = screen
        browser.emulate(width, height, ratio, touch)
        browser.open(urls["site"])
        browser.wait_start_screen()
        check_layout(browser, screen, "the start screen")
        # A browser that refuses fullscreen: the question, in the screen.
        browser.js(REFUSE_FULLSCREEN)
        browser.driver.find_element(By.ID, "start").click()
        browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])
        check_layout(browser, screen, "the question")
        browser.press_box_button("Yes")
        browser.wait_frames()
        browser.wait("%s: the drawing buffer at the displayed size" % name,
                     browser.canvas_fits_display)
        seen = check_layout(browser, screen, "the show")
        check(seen["pads"] == (2 if touch else 0), "%s: %d touch pads shown" % (name, seen["pads"]))
        if touch:
            browser.tap(".pad .end")
        else:
            ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
        browser.wait_end(0)
        check_layout(browser, screen, "the end")
    return case


PHONE = SCREENS[0]


def hold_for_passes(browser, selectors, passes):
    """Holds the controls down, one finger each, for that many passes of the
    show's loop (the show stopped at each end of the hold, in its swap);
    returns the controls before and after."""
    hold = "showTest.holdAtFrame = arguments[0]; if (showTest.release) showTest.release();"
    frame = browser.js("return showTest.holdAtFrame = showTest.framesShown + 2;")
    browser.wait("the show held", lambda: browser.js("return showTest.held"))
    before = browser.controls()
    browser.touch("touchStart", [browser.centre_of(selector) for selector in selectors])
    browser.wait("the controls held", lambda: browser.js(
        "return document.querySelectorAll('.pad button.held').length") == len(selectors))
    browser.js(hold, frame + passes)
    browser.wait("the show held again", lambda: browser.frames() == frame + passes and
                 browser.js("return showTest.held"))
    browser.touch("touchEnd", [])
    browser.wait("the controls let go", lambda: browser.js(
        "return document.querySelectorAll('.pad button.held').length") == 0)
    browser.js(hold, frame + passes + 3)
    browser.wait("the show past the release", lambda: browser.frames() == frame + passes + 3 and
                 browser.js("return showTest.held"))
    after = browser.controls()
    browser.js(hold, 0)
    return before, after


def stepped(value, step, times):
    for _ in range(times):
        value = f32(value + step)
    return value


def case_touch_controls(browser, urls, native):
    name, width, height, ratio, touch = PHONE
    browser.emulate(width, height, ratio, touch)
    browser.open(urls["site"])
    browser.wait_start_screen()
    browser.tap("#start-in-page")
    browser.wait_frames()
    check(browser.js("return document.activeElement.id") == "canvas", "the canvas lost the keys")
    # Space: the cube, by its pixels.
    fountain = centre_share(browser.canvas_shot())
    browser.tap(".pad .space")
    browser.wait("the cube", lambda: browser.controls()[3] == 0)
    browser.wait_frames()
    cube = centre_share(browser.canvas_shot())
    check(cube > 0.5 and cube > 3 * fountain, "no cube after Space (lit %.2f, fountain %.2f)" % (
        cube, fountain))
    # An edge key acts once per press, however long it is held.
    passes = 4
    for selector, step in ((".pad .plus", 0.1), (".pad .minus", -0.1), (".pad .minus", -0.1)):
        before, after = hold_for_passes(browser, [selector], passes)
        check(after[0] == f32(before[0] + step),
              "%s held %d passes: size %r to %r" % (selector, passes, before[0], after[0]))
    # An arrow steps its spin on every pass it is held; two held both act.
    spins = [([".pad .up"], -1, 0), ([".pad .down"], +1, 0), ([".pad .right"], 0, +1),
             ([".pad .left"], 0, -1), ([".pad .up", ".pad .right"], -1, +1)]
    for selectors, x_sign, y_sign in spins:
        before, after = hold_for_passes(browser, selectors, passes)
        expected = [stepped(before[1], x_sign * 0.01, passes if x_sign else 0),
                    stepped(before[2], y_sign * 0.01, passes if y_sign else 0)]
        check(after[1:3] == expected, "%s held %d passes: spin %s to %s, expected %s" % (
            selectors, passes, before[1:3], after[1:3], expected))
    # A drag over the picture scrolls nothing.
    check(browser.js("return document.documentElement.scrollHeight > innerHeight"),
          "the page is too short to show scrolling")
    x, y = browser.centre_of("#canvas")
    browser.touch("touchStart", [(x, y)])
    for step in range(1, 11):
        browser.touch("touchMove", [(x, y - 15 * step)])
    browser.touch("touchEnd", [])
    browser.wait_frames(3)
    check(browser.js("return window.scrollY") == 0, "a drag over the canvas scrolled the page")
    browser.tap(".pad .end")
    browser.wait_end(0)


def case_mouse_controls(browser, urls, native):
    """On a desktop the controls come with "Touch controls"; the mouse holds
    them as a finger does, and the keys stay the canvas's."""
    browser.start_in_page(urls["site"])
    check(not browser.js("return document.body.classList.contains('pads')"),
          "the touch controls shown on a desktop without touch")
    browser.driver.find_element(By.ID, "pad-toggle").click()
    browser.wait("the controls shown", lambda: browser.js(
        "return document.querySelector('.pad .up').getBoundingClientRect().width >= 44"))
    browser.wait("the buffer at the canvas's new size", browser.canvas_fits_display)
    before = browser.controls()
    ActionChains(browser.driver).click_and_hold(
        browser.driver.find_element(By.CSS_SELECTOR, ".pad .up")).perform()
    browser.wait_frames(10)
    check(browser.js("return document.activeElement.id") == "canvas",
          "holding a control took the keys from the canvas")
    ActionChains(browser.driver).release().perform()
    browser.wait_frames(3)
    steps = round((before[1] - browser.controls()[1]) / 0.01)
    check(steps >= 10, "the spin stepped %d times while the mouse held the arrow" % steps)
    ActionChains(browser.driver).send_keys(Keys.SPACE).perform()
    browser.wait("Space from the keyboard", lambda: browser.controls()[3] == 0)
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)


# ---------------------------------------------------------------- the app

def wait_offline_copy(browser):
    browser.wait("the service worker", lambda: browser.js(
        "return navigator.serviceWorker.getRegistration().then(function(r) {"
        " return !!(r && r.active && r.active.state === 'activated'); })"))


def case_offline(browser, urls, native):
    browser.open(urls["site"])
    browser.wait_start_screen()
    wait_offline_copy(browser)
    driver = browser.driver
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    check(not browser.js("return fetch('no-such-file', {cache: 'no-store'})"
                         ".then(function() { return true; }, function() { return false; })"),
          "the network is still there")
    browser.start_in_page(urls["site"])
    browser.wait_frames()
    check(browser.lines() == "", "offline lines: %r" % browser.lines())
    ActionChains(driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is no PNG" % path)
    return list(struct.unpack(">II", head[16:24]))


def case_installable(browser, urls, native):
    browser.open(urls["site"])
    browser.wait_start_screen()
    wait_offline_copy(browser)
    errors = browser.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
    check(errors.get("installabilityErrors") == [], "installability errors: %s" % errors)
    manifest = browser.js("return fetch(document.querySelector('link[rel=manifest]').href)"
                          ".then(function(r) { return r.json(); })")
    check(manifest.get("name") and manifest.get("short_name") and manifest.get("start_url") and
          manifest.get("display"), "the manifest lacks a name, start or display: %s" % manifest)
    sizes = {}
    for icon in manifest["icons"]:
        if icon["type"] != "image/png":
            continue
        width, height = png_size(os.path.join(urls["folder"], icon["src"]))
        check("%dx%d" % (width, height) == icon["sizes"], "%s is %d x %d, the manifest says %s" % (
            icon["src"], width, height, icon["sizes"]))
        sizes.setdefault(icon.get("purpose", "any"), set()).add(width)
    check({192, 512} <= sizes.get("any", set()) and sizes.get("maskable"),
          "icons by purpose: %s" % sizes)
    favicon = browser.js("var l = document.querySelector('link[rel=icon]'); return l && l.href")
    check(favicon and browser.js("return fetch(arguments[0]).then(function(r) { return r.ok; })",
                                 favicon), "no favicon: %r" % favicon)


CASES = [("screen: %s %d x %d at %d: the start, the question, the show, the end" % (
    screen[0], screen[1], screen[2], screen[3]), (), screen_case(screen)) for screen in SCREENS] + [
    ("touch: Space cube, +/- once per press, arrows N passes N steps, two, drag, End", (),
     case_touch_controls),
    ("mouse: Touch controls on a desktop, an arrow held steps, the keys stay", (),
     case_mouse_controls),
    ("Start, fullscreen granted: the 640x480 mode fills the screen, no question, Esc", (),
     case_fullscreen_granted),
    ("Start, fullscreen left: the show goes on in the page, the pointer shown", (),
     case_fullscreen_left),
    ("Start, fullscreen refused (an iframe): the question; Yes runs in the page", (),
     case_refused_yes_runs_in_the_page),
    ('question: No shows "Program Will Now Close.", exit code 1; again', (), case_no_closes),
    ("Start in the page: fountain, Space, cube; the buffer at the displayed size", (),
     case_in_the_page_and_both_scenes),
    ("keys: arrows spin, keypad +/- size, no scrolling, Esc ends with 0", (), case_keys),
    ("Fullscreen button: WM_SIZE fills the screen, the page's size after; wake lock",
     (), case_fullscreen_button_and_wake_lock),
    ("a missing picture: the desktop's line, exit code 1", (), case_missing_picture),
    ("a hostile picture dropped in: the desktop's line, its box named, exit code 1", (),
     case_hostile_picture_dropped),
    ("the fountain after 300 frames at 640x480 is the desktop's, bit for bit", (),
     case_fountain_as_on_the_desktop),
    ("batched immediate mode: the pixels of unbatched, in fewer draws", (),
     case_batched_immediate_mode),
    ("a lost WebGL context ends the show with 1; restored, it starts again", (),
     case_context_lost_and_restored),
    ("the query string is the command line: texts, mistakes, exit codes", (),
     case_query_is_the_command_line),
    ("?window&show-fps&fps=20: no question, the rate line, at most 20/s", (),
     case_options_from_the_query),
    ("?geometry=600x200: no question, a 600x200 canvas drawn all over", (),
     case_geometry_from_the_query),
    ("?cube&switch-every=1: the cube first, then the scenes on the clock", (),
     case_scenes_from_the_query),
    ("offline after one visit: the show starts from the service worker's copy", (),
     case_offline),
    ("installable: no installability errors, the icons at their sizes, a favicon", (),
     case_installable),
    ("without WebGL the page says so", ("--disable-webgl",), case_no_webgl),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the web build's site folder")
    parser.add_argument("--native", required=True,
                        help="the desktop build's bin/ (tembrolis, web_reference)")
    parser.add_argument("--programs",
                        help="the web build's test-programs/ (default: beside the site)")
    parser.add_argument("-k", help="run only the cases whose name contains this")
    arguments = parser.parse_args()
    programs = arguments.programs or os.path.join(arguments.site, "..", "test-programs")
    folder = served_folder(arguments.site, programs)
    server, root = browser_page.serve(folder)
    # The page in an iframe of another origin that does not allow fullscreen.
    with open(os.path.join(folder, "framed.html"), "w") as framed:
        framed.write('<!DOCTYPE html><title>Framed</title><iframe name="show" src="%sindex.html"'
                     ' width="760" height="560"></iframe>\n' % root)
    urls = {"site": root, "missing": root + "missing/", "folder": os.path.abspath(arguments.site),
            "framed": root.replace("127.0.0.1", "localhost") + "framed.html"}
    native = os.path.abspath(arguments.native)
    logs = tempfile.mkdtemp(prefix="web-test-")
    failures = 0
    print("Browser table: %s" % arguments.site)
    try:
        for number, (name, flags, case) in enumerate(CASES):
            if arguments.k and arguments.k not in name:
                continue
            started = time.monotonic()
            browser = None
            try:
                browser = Browser(flags)
                case(browser, urls, native)
                uncaught = browser.uncaught_errors()
                check(not uncaught, "the console: %s" % (uncaught[:1],))
                outcome = "pass"
            except (CheckFailure, WebDriverException, subprocess.SubprocessError) as failure:
                outcome = "FAIL: %s" % str(failure).strip().splitlines()[0]
                failures += 1
                if browser is not None:
                    try:
                        browser.driver.save_screenshot(os.path.join(logs, "%d.png" % number))
                        browser.keep_console()
                        with open(os.path.join(logs, "%d.console.txt" % number), "w") as out:
                            out.write("\n".join(browser.console))
                    except WebDriverException:
                        pass
            finally:
                if browser is not None:
                    browser.close()
            print("  %-70s %5.1f s  %s" % (name[:70], time.monotonic() - started, outcome))
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print("Screenshots and console logs kept in " + logs)
    else:
        shutil.rmtree(logs, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
