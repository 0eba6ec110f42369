#!/usr/bin/python3
"""The browser table: the web build's site in headless Chromium, driven by selenium.

Each case starts a fresh browser (a profile of its own) on the site, served
from 127.0.0.1 on a port of its own, and presses real keys in the page:

  the question "Vunt GL" with Yes and No; Yes runs the show in the 640 x 480
  canvas: the banner centred at the top and particles below, Space, the cube;
  the arrows change the spin, keypad + and - the particles, Space and the
  arrows do not scroll the page, Esc ends with "exit code 0"; the
  "Fullscreen" button fills the screen through WM_SIZE, and the screen is
  kept awake while the show runs; No shows
  "Program Will Now Close." and ends with exit code 1, as on the desktop;
  "Start again" brings the question back; a missing picture and a hostile one
  dropped in give the desktop build's line and exit code 1; the fountain after
  300 frames is, bit for bit, the desktop build's; the query string is the
  command line (?version, ?help and mistakes as the desktop prints them,
  ?window without the question, ?show-fps's line, ?fps's pace); a lost
  WebGL context ends the show as a lost display does, and its return starts
  the page again; batched immediate mode draws what unbatched draws (the
  table of immediate_batch_table.cpp); a browser without WebGL is told so. In every case the
  console holds no uncaught error or unhandled rejection.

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

    def start_show(self, url):
        """Opens the page and answers the question with Yes; returns once it draws."""
        self.open(url)
        self.start_show_after_load()

    def start_show_after_load(self):
        self.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])
        self.press_box_button("Yes")
        self.wait_frames()

    def decline_show(self, url):
        """Opens the page, answers the question with No and the closing box
        with OK; returns once the show has ended with 1."""
        self.open(url)
        self.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])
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

def case_yes_and_both_scenes(browser, urls, native):
    browser.start_show(urls["site"])
    size = browser.js("var c = document.getElementById('canvas');"
                      "return [c.width, c.height, c.clientWidth, c.clientHeight];")
    check(size == [640, 480, 640, 480], "canvas size %s" % size)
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
    browser.start_show(urls["site"])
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


def case_fullscreen_button_and_wake_lock(browser, urls, native):
    browser.start_show(urls["site"])
    awake = "var s = Module.wakeLockState; return !!(s && s.wanted && s.lock && !s.lock.released)"
    browser.wait("the screen kept awake", lambda: browser.js(awake))
    browser.driver.find_element(By.ID, "fullscreen").click()
    browser.wait("fullscreen", lambda: browser.js(
        "return document.fullscreenElement === document.getElementById('canvas')"))
    filled = browser.wait("the picture filling the screen", lambda: browser.js("""
        var c = document.getElementById('canvas');
        var v = GLctx.getParameter(GLctx.VIEWPORT);
        return c.width === c.clientWidth && c.height === c.clientHeight &&
               (c.width !== 640 || c.height !== 480) && v[2] === c.width && v[3] === c.height
               ? [c.width, c.height] : null;"""))
    check(browser.js("return document.activeElement.id") == "canvas",
          "the keys' focus left the canvas in fullscreen")
    browser.wait_frames()
    browser.js("document.exitFullscreen();")
    browser.wait("the 640 x 480 canvas back after %s" % filled,
                 lambda: browser.js(VIEWPORT) == [0, 0, 640, 480])
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)
    check(not browser.js("var s = Module.wakeLockState; return s.wanted || !!s.lock"),
          "the screen is still kept awake after the show")


def case_no_closes(browser, urls, native):
    browser.decline_show(urls["site"])
    check(browser.frames() == 0, "frames were drawn after No")
    browser.driver.find_element(By.ID, "again").click()
    browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])


def native_picture_line(native, path):
    result = subprocess.run([os.path.join(native, "web_reference"), "picture", path, "zil3.bmp"],
                            capture_output=True, text=True, timeout=PATIENCE_S)
    return result.stderr.strip()


def case_missing_picture(browser, urls, native):
    browser.open(urls["missing"])
    browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])
    browser.press_box_button("Yes")
    browser.wait_end(1)
    expected = native_picture_line(native, "/nonexistent/zil3.bmp")
    check(browser.lines().strip() == expected,
          "line %r, the desktop says %r" % (browser.lines(), expected))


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
    browser.decline_show(urls["site"])
    bytes_ = hostile_picture()
    browser.js("window.beforeDrop = true;")
    browser.js(DROP, list(bytes_))
    # The page starts again with the picture.
    browser.wait("the page started again", lambda: browser.js("return !window.beforeDrop"))
    browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])
    chosen = browser.js("return document.querySelector('.slot[data-name=\"zil3.bmp\"] .chosen')"
                        ".textContent")
    check(chosen == "yours: hostile.bmp", "the particle slot says %r" % chosen)
    browser.press_box_button("Yes")
    browser.wait_end(1)
    with tempfile.NamedTemporaryFile(suffix=".bmp") as file:
        file.write(bytes_)
        file.flush()
        expected = native_picture_line(native, file.name)
    check(expected.startswith("tembrolis: zil3.bmp: "), "the desktop gives %r" % expected)
    check(browser.lines().strip() == expected,
          "line %r, the desktop says %r" % (browser.lines(), expected))
    # And back to the default pictures: the show runs.
    browser.driver.find_element(By.ID, "defaults").click()
    browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])
    browser.press_box_button("Yes")
    browser.wait_frames()
    check(browser.lines() == "", "lines after going back to the defaults: %r" % browser.lines())


def case_fountain_as_on_the_desktop(browser, urls, native):
    browser.open(urls["site"])
    browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])
    browser.js("showTest.holdAtFrame = %d;" % HELD_FRAMES)
    browser.press_box_button("Yes")
    browser.wait("the show held at frame %d" % HELD_FRAMES,
                 lambda: browser.js("return showTest.held"))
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
    1; when the browser gives the context back, the page starts again."""
    browser.start_show(urls["site"])
    browser.js("window.loseContext = %s; loseContext.loseContext();" % LOSE_CONTEXT)
    browser.wait_end(1)
    check(browser.lines().strip() == "tembrolis: the WebGL context was lost",
          "the page says %r" % browser.lines())
    browser.js("window.beforeRestore = true; loseContext.restoreContext();")
    browser.wait("the page started again", lambda: browser.js("return !window.beforeRestore"))
    browser.start_show_after_load()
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


def case_no_webgl(browser, urls, native):
    browser.open(urls["site"])
    notice = browser.wait("the no-WebGL notice", lambda: browser.js(
        "var n = document.getElementById('no-webgl'); return n.hidden ? null : n.textContent"))
    check("WebGL" in notice, "notice: %r" % notice)
    check(browser.js("return typeof Module === 'undefined'"), "the program was started")


CASES = [
    ("question: Yes runs in the 640x480 canvas; fountain, Space, cube", (),
     case_yes_and_both_scenes),
    ("keys: arrows spin, keypad +/- size, no scrolling, Esc ends with 0", (), case_keys),
    ("Fullscreen button: WM_SIZE fills the screen, 640x480 after; wake lock",
     (), case_fullscreen_button_and_wake_lock),
    ('question: No shows "Program Will Now Close.", exit code 1; again', (), case_no_closes),
    ("a missing picture: the desktop's line, exit code 1", (), case_missing_picture),
    ("a hostile picture dropped in: the desktop's line, exit code 1", (),
     case_hostile_picture_dropped),
    ("the fountain after 300 frames is the desktop's, bit for bit", (),
     case_fountain_as_on_the_desktop),
    ("batched immediate mode: the pixels of unbatched, in fewer draws", (),
     case_batched_immediate_mode),
    ("a lost WebGL context ends the show with 1; restored, it starts again", (),
     case_context_lost_and_restored),
    ("the query string is the command line: texts, mistakes, exit codes", (),
     case_query_is_the_command_line),
    ("?window&show-fps&fps=20: no question, the rate line, at most 20/s", (),
     case_options_from_the_query),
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
    urls = {"site": root, "missing": root + "missing/", "folder": os.path.abspath(arguments.site)}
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
