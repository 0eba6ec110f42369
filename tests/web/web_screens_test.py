"""The browser table: the page on a phone (portrait and landscape), a tablet,
a laptop and a desktop screen: laid out at the screen's width, nothing wider,
the canvas and every box inside the screen, every button at least 44 CSS px,
the drawing buffer at the displayed size times the pixel ratio; the touch
controls through touch events: Space the cube, + and - the particles, an
arrow held for N passes N spin steps, two held at once, End the end, a drag
over the canvas no scrolling; on a desktop the same controls held with the
mouse, the keys staying the canvas's."""

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from show_driver import QUESTION_CAPTION, QUESTION_TEXT, check
from web_page import centre_share, f32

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


@pytest.mark.parametrize("screen", SCREENS,
                         ids=[screen[0].replace(", ", "-") for screen in SCREENS])
def test_screen(browser, urls, screen):
    """The start, the question, the show and the end, laid out on the screen."""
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


def test_touch_controls(browser, urls):
    """touch: Space cube, +/- once per press, arrows N passes N steps, two, drag, End."""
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


def test_mouse_controls(browser, urls):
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
