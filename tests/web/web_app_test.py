"""The browser table, the page as an app: after one visit the show starts
offline; the page installs (no installability errors, the icons at their
sizes, a favicon); a browser without WebGL is told so."""

import os
import struct

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from show_driver import check

def wait_offline_copy(browser):
    browser.wait("the service worker", lambda: browser.js(
        "return navigator.serviceWorker.getRegistration().then(function(r) {"
        " return !!(r && r.active && r.active.state === 'activated'); })"))


def test_offline(browser, urls):
    """offline after one visit: the show starts from the service worker's copy."""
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


def test_installable(browser, urls):
    """installable: no installability errors, the icons at their sizes, a favicon."""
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



@pytest.mark.chromium_flags("--disable-webgl")
def test_no_webgl(browser, urls):
    """without WebGL the page says so."""
    browser.open(urls["site"])
    notice = browser.wait("the no-WebGL notice", lambda: browser.js(
        "var n = document.getElementById('no-webgl'); return n.hidden ? null : n.textContent"))
    check("WebGL" in notice, "notice: %r" % notice)
    check(browser.js("return typeof Module === 'undefined'"), "the program was started")
