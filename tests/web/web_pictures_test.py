"""The browser table, the pictures: a missing picture and a hostile one
dropped in give the desktop build's line and exit code 1 (and the page names
the box of the kept picture and the way back)."""

import os
import struct
import subprocess
import tempfile

from selenium.webdriver.common.by import By

from show_driver import check
from web_page import PATIENCE_S

def native_picture_line(native, path):
    result = subprocess.run([os.path.join(native, "web_reference"), "picture", path, "zil3.bmp"],
                            capture_output=True, text=True, timeout=PATIENCE_S)
    return result.stderr.strip()


def test_missing_picture(browser, urls, native):
    """a missing picture: the desktop's line, exit code 1."""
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


def test_hostile_picture_dropped(browser, urls, native):
    """a hostile picture dropped in: the desktop's line, its box named, exit code 1."""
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
