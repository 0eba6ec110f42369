"""The show's page in headless Chromium, driven by selenium, for the browser
table (the modules *_test.py beside this one): the site served with its
variants, a browser with a fresh profile and what it reads of the page, and
the pictures' checks the cases share."""

import os
import shutil
import struct
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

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



def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


VIEWPORT = "return Array.from(GLctx.getParameter(GLctx.VIEWPORT))"
