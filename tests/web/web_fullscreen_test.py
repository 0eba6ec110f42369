"""The browser table, fullscreen and the question: Start with fullscreen
granted: the 640 x 480 mode scaled to fill the screen, no question, Esc ends,
and left, the show goes on in the page; Start in an iframe that may not go
fullscreen: the question "Vunt GL", Yes runs the show in the page, No shows
"Program Will Now Close." and ends with exit code 1, as on the desktop, and
"Start again" brings the start back; the "Fullscreen" button fills the
screen through WM_SIZE, and the screen is kept awake while the show runs."""

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from show_driver import QUESTION_CAPTION, QUESTION_TEXT, check
from web_page import VIEWPORT

# The canvas at 4:3 as large as the screen holds it, in fullscreen.
FILLS_SCREEN = """var c = document.getElementById('canvas');
    var w = Math.min(innerWidth, innerHeight * 4 / 3);
    return Math.abs(c.clientWidth - w) <= 1 && Math.abs(c.clientHeight - w * 3 / 4) <= 1;"""


def test_fullscreen_button_and_wake_lock(browser, urls):
    """Fullscreen button: WM_SIZE fills the screen, the page's size after; wake lock."""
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


def test_refused_yes_runs_in_the_page(browser, urls):
    """Start, fullscreen refused (an iframe): the question; Yes runs in the page."""
    browser.ask_question(urls)
    browser.press_box_button("Yes")
    browser.wait_frames()
    check(not browser.js("return document.fullscreenElement"), "fullscreen after a refusal")
    browser.wait("the drawing buffer at the canvas's displayed size", browser.canvas_fits_display)
    ActionChains(browser.driver).key_down(Keys.ESCAPE).perform()
    browser.wait_end(0)


def test_no_closes(browser, urls):
    """The question: No shows "Program Will Now Close.", exit code 1; again."""
    browser.decline_show(urls)
    check(browser.frames() == 0, "frames were drawn after No")
    browser.driver.find_element(By.ID, "again").click()
    browser.driver.switch_to.default_content()
    browser.driver.switch_to.frame("show")
    browser.wait_start_screen()
    browser.driver.find_element(By.ID, "start").click()
    browser.wait_box(QUESTION_CAPTION, QUESTION_TEXT, ["Yes", "No"])


def test_fullscreen_granted(browser, urls):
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


def test_fullscreen_left(browser, urls):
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
