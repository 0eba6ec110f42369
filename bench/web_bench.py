#!/usr/bin/python3
"""The web build's benchmark: the page's weight, frames per second in headless
Chromium against a plain WebGL page drawing the same fountain, and the time
from navigation to the first frame against the least Emscripten program built
as the show is and an empty WebGL page. Prints one JSON object.

Usage: web_bench.py SITE [--rounds N] [--seconds S] [--programs DIR]
  (DIR: the web build's bench-programs/, by default beside SITE)
Runs under Debian's /usr/bin/python3, which sees the packaged selenium.

Weight: what a first visit fetches, gzip-compressed: the files the service
worker keeps for offline visits (it fetches them all) and the worker itself.
Frames: in Chromium's software WebGL (SwiftShader) with the browser's
frame-rate limit off, so that requestAnimationFrame, which the show's swap
waits for, comes as fast as the frames are drawn; the fountain with a drawing
buffer of 640 x 480 and of a phone's 1170 x 877 (?geometry, in a window with
room for it), each against bench/web/fountain_plain.html at the show's canvas
size, which draws the particles in one batched draw.
First frame: every page is stamped at the animation frame after its first
draw. The show is opened with ?window, which starts it at once, with neither
the start screen nor the question. Warm: one browser that has shown every page
once; cold: a fresh browser for each load.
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

def browser(unlimited=False, size=(800, 600)):
    profile = tempfile.mkdtemp(prefix="web-bench-profile-")
    options = webdriver.ChromeOptions()
    flags = browser_page.chromium_flags(size, profile)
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


def rate(driver, seconds):
    """Frames a second the page shows over the next few seconds."""
    start = driver.execute_script("return [showTest.framesShown, performance.now()]")
    time.sleep(seconds)
    end = driver.execute_script("return [showTest.framesShown, performance.now()]")
    return (end[0] - start[0]) * 1000.0 / (end[1] - start[1])


# The fountain's sizes: the show's own canvas, and a phone's drawing buffer,
# each asked for with ?geometry in a browser window with room for it around
# the page's top line and buttons.
FOUNTAIN_SIZES = (("640x480", (1024, 768), "?geometry=640x480"),
                  ("1170x877", (1400, 1200), "?geometry=1170x877"))


def fit_viewport(driver, size):
    frame = driver.execute_script("return [outerWidth - innerWidth, outerHeight - innerHeight]")
    driver.set_window_size(size[0] + frame[0], size[1] + frame[1])


def frame_rates(root, seconds):
    """The show's fountain against the plain WebGL page at each size, then the
    show's cube; the fountain's peers take turns, A B A B."""
    rates = {}
    for label, window, query in FOUNTAIN_SIZES:
        show, plain = [], []
        for _ in range(2):
            driver, profile = browser(unlimited=True, size=window)
            try:
                fit_viewport(driver, window)
                driver.get(root + query)
                wait(driver, "return window.showTest && showTest.framesShown > 30")
                size = driver.execute_script("var c = document.getElementById('canvas');"
                                             " return [c.width, c.height]")
                show.append(rate(driver, seconds))
                if label == "640x480":
                    ActionChains(driver).key_down(Keys.SPACE).perform()
                    wait(driver, "var p = Module._tembrolis_controls() >> 2; "
                                 "return HEAP32[p + 3] === 0 || null")
                    ActionChains(driver).key_up(Keys.SPACE).perform()
                    rates.setdefault("cube", []).append(rate(driver, seconds))
                driver.get(root + "bench/fountain_plain.html?width=%d&height=%d" % tuple(size))
                wait(driver, "return window.showTest && showTest.framesShown > 30")
                plain.append(rate(driver, seconds))
            finally:
                close(driver, profile)
        rates["fountain " + label] = {"show": statistics.median(show),
                                      "plain": statistics.median(plain),
                                      "size": "%dx%d" % tuple(size)}
    rates["cube"] = statistics.median(rates["cube"])
    return rates


def first_frame_ms(driver, url):
    """Milliseconds from navigation start to the animation frame after the
    first draw."""
    driver.get("about:blank")
    driver.get(url)
    return wait(driver, "return window.showTest && showTest.firstFrameAt")


# The first frame's pages: the show, the least program built as the show is
# (the goal's yardstick), and an empty WebGL page (the floor, no goal).
FIRST_FRAME_PAGES = (("show", "?window"), ("minimal", "bench/first_frame.html"),
                     ("empty", "web_empty.html"))


def first_frames(root, rounds):
    """Warm: one browser that has drawn each page once already; cold: a fresh
    browser (and its GPU process) for every load. The pages take turns."""
    measured = {"warm": {name: [] for name, _ in FIRST_FRAME_PAGES},
                "cold": {name: [] for name, _ in FIRST_FRAME_PAGES}}
    driver, profile = browser()
    try:
        for _, page in FIRST_FRAME_PAGES:
            first_frame_ms(driver, root + page)
        for _ in range(rounds):
            for name, page in FIRST_FRAME_PAGES:
                measured["warm"][name].append(first_frame_ms(driver, root + page))
    finally:
        close(driver, profile)
    for _ in range(rounds):
        for name, page in FIRST_FRAME_PAGES:
            driver, profile = browser()
            try:
                measured["cold"][name].append(first_frame_ms(driver, root + page))
            finally:
                close(driver, profile)
    result = {}
    for state, times in measured.items():
        result[state] = {name: statistics.median(values) for name, values in times.items()}
        result[state]["ratio"] = statistics.median(
            s / m for s, m in zip(times["show"], times["minimal"]))
    return result


def served_site(site, programs, prefix):
    """A new folder to serve: the site's files, and bench/ holding the web
    build's bench programs (programs, or bench-programs/ beside the site).
    Returns the folder and its bench/."""
    folder = tempfile.mkdtemp(prefix=prefix)
    for name in os.listdir(site):
        os.symlink(os.path.join(site, name), os.path.join(folder, name))
    programs = os.path.abspath(programs or os.path.join(site, "..", "bench-programs"))
    bench_folder = os.path.join(folder, "bench")
    os.mkdir(bench_folder)
    for name in os.listdir(programs):
        os.symlink(os.path.join(programs, name), os.path.join(bench_folder, name))
    return folder, bench_folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--programs", help="the web build's bench-programs/ (default: beside "
                                           "the site)")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    folder, _ = served_site(site, args.programs, "web-bench-site-")
    os.symlink(os.path.join(HERE, "web_empty.html"), os.path.join(folder, "web_empty.html"))
    server, root = browser_page.serve(folder)
    try:
        result = {"weight_kb": page_weight_kb(site), "fps": frame_rates(root, args.seconds),
                  "first_frame_ms": first_frames(root, args.rounds)}
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
