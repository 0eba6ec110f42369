#!/usr/bin/python3
"""The README's pictures of the web page: the page with the show running in
it, as a phone shows it (390 x 844 CSS px, touch) and as a desktop does
(1366 x 768), from headless Chromium. Writes page-phone.png and
page-desktop.png, shrunk and with fewer colours, so that they stay small.

Usage: PYTHONPATH=tools page_pictures.py --site build/web/site --out docs
Runs under Debian's /usr/bin/python3 (selenium); needs ImageMagick (convert).
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

from show_driver import browser as browser_page

PATIENCE_S = 120
FRAMES = 150  # the fountain well under way
# (file, width, height, ratio, touch, width of the picture written)
SCREENS = [("page-phone.png", 390, 844, 2, True, 300),
           ("page-desktop.png", 1366, 768, 1, False, 800)]


def wait(driver, script):
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError("timed out: " + script)


def picture(root, out, screen):
    name, width, height, ratio, touch, written = screen
    profile = tempfile.mkdtemp(prefix="page-pictures-")
    options = webdriver.ChromeOptions()
    for flag in browser_page.chromium_flags((width, height), profile):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(browser_page.CHROMEDRIVER), options=options)
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch,
            "screenWidth": width, "screenHeight": height})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": touch, "maxTouchPoints": 5})
        driver.get(root)
        wait(driver, "return !document.getElementById('start-in-page').disabled")
        driver.execute_script("showTest.holdAtFrame = %d;" % FRAMES)
        driver.execute_script("document.getElementById('start-in-page').click();")
        wait(driver, "return showTest.held")
        png = os.path.join(out, name)
        raw = png + ".raw.png"
        driver.save_screenshot(raw)
        subprocess.run(["convert", raw, "-resize", "%dx" % written, "-strip", "-colors", "128",
                        "png8:" + png], check=True, timeout=PATIENCE_S)
        os.remove(raw)
        print("%s: %d bytes" % (png, os.path.getsize(png)))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--out", required=True)
    arguments = parser.parse_args()
    server, root = browser_page.serve(os.path.abspath(arguments.site))
    try:
        for screen in SCREENS:
            picture(root, arguments.out, screen)
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
