#!/usr/bin/python3
"""The web build's benchmark: the page's weight, frames per second in headless
Chromium (also at a phone's size), and the time from navigation to the first
frame against an empty WebGL page that clears and presents once. Prints one
JSON object.

Usage: web_bench.py SITE [--rounds N] [--seconds S]
Runs under Debian's /usr/bin/python3, which sees the packaged selenium.

Frames: the show's rate in Chromium's software WebGL (SwiftShader) with the
browser's frame-rate limit off, so that requestAnimationFrame, which the
show's swap waits for, comes as fast as the frames are drawn.
Weight: what a first visit fetches, gzip-compressed: the files the service
worker keeps for offline visits (it fetches them all) and the worker itself.
First frame: the start screen comes before the show draws anything, so the
time is navigation to the start screen plus "Start in the page" to the first
frame; a script the page runs before its own presses it as soon as it can.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import statistics
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from show_driver import browser as browser_page

HERE = os.path.dirname(os.path.abspath(__file__))
PATIENCE_S = 120

# Starts the show in the page the moment the start screen offers it, and notes
# when that was.
AUTO_START = """
window.benchTimes = {};
new MutationObserver(function() {
    var start = document.getElementById('start-in-page');
    if (start && !start.disabled && !benchTimes.boxAt) {
        benchTimes.boxAt = performance.now();
        benchTimes.answeredAt = performance.now();
        start.click();
    }
}).observe(document, {attributes: true, childList: true, subtree: true});
"""
# The phone the frame rate is also measured at: CSS px and pixel ratio.
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}


def browser(unlimited=False):
    profile = tempfile.mkdtemp(prefix="web-bench-profile-")
    options = webdriver.ChromeOptions()
    flags = browser_page.chromium_flags((800, 600), profile)
    if unlimited:
        flags += ["--disable-frame-rate-limit", "--disable-gpu-vsync"]
    for flag in flags:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(browser_page.CHROMEDRIVER), options=options)
    return driver, profile


def close(driver, profile):
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)


def wait(driver, script):
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value is not None and value is not False:
            return value
        time.sleep(0.01)
    raise RuntimeError("timed out: " + script)


def page_weight_kb(site):
    with open(os.path.join(site, "service_worker.js")) as worker:
        script = worker.read()
    kept = re.search(r"kSiteFiles = \[(.*?)\]", script, re.S).group(1)
    total = 0
    for name in re.findall(r"'([^']+)'", kept) + ["service_worker.js"]:
        with open(os.path.join(site, name), "rb") as file:
            total += len(gzip.compress(file.read(), 9))
    return total / 1024.0


def frame_rates(url, seconds, phone=False):
    driver, profile = browser(unlimited=True)
    try:
        if phone:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": AUTO_START})
        driver.get(url)
        wait(driver, "return window.showTest && showTest.framesShown > 30")
        rates = {}
        for scene in ("fountain", "cube"):
            start = driver.execute_script("return [showTest.framesShown, performance.now()]")
            time.sleep(seconds)
            end = driver.execute_script("return [showTest.framesShown, performance.now()]")
            rates[scene] = (end[0] - start[0]) * 1000.0 / (end[1] - start[1])
            if scene == "cube" or phone:
                break
            ActionChains(driver).key_down(Keys.SPACE).perform()
            wait(driver, "var p = Module._tembrolis_controls() >> 2; return HEAP32[p + 3] === 0 "
                         "|| null")
            ActionChains(driver).key_up(Keys.SPACE).perform()
        return rates
    finally:
        close(driver, profile)


def first_frame_ms(url, show):
    """Milliseconds from navigation start to the first frame presented."""
    driver, profile = browser()
    try:
        if show:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": AUTO_START})
        driver.get(url)
        first = wait(driver, "return window.showTest && showTest.firstFrameAt")
        if not show:
            return first
        times = driver.execute_script("return benchTimes")
        return times["boxAt"] + (first - times["answeredAt"])
    finally:
        close(driver, profile)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=3.0)
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    folder = tempfile.mkdtemp(prefix="web-bench-site-")
    for name in os.listdir(site):
        os.symlink(os.path.join(site, name), os.path.join(folder, name))
    os.symlink(os.path.join(HERE, "web_empty.html"), os.path.join(folder, "web_empty.html"))
    server, root = browser_page.serve(folder)
    try:
        result = {"weight_kb": page_weight_kb(site), "fps": frame_rates(root, args.seconds)}
        phone = frame_rates(root, args.seconds, phone=True)
        result["fps"]["fountain at a phone's size (390 x 844 at 3)"] = phone["fountain"]
        show, empty = [], []
        for _ in range(args.rounds):  # A B A B: the machine's drift hits both alike
            show.append(first_frame_ms(root, True))
            empty.append(first_frame_ms(root + "web_empty.html", False))
        result["first_frame_ms"] = {"show": statistics.median(show),
                                    "empty": statistics.median(empty)}
        result["first_frame_ratio"] = statistics.median(s / e for s, e in zip(show, empty))
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
