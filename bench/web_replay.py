#!/usr/bin/python3
"""Where the web fountain's frames go: the show's WebGL calls and the plain
page's, recorded and replayed without either page, beside the pages
themselves. Prints frames/s a round for each and the median ratio to the plain
page. A replay as slow as its page puts the cost in the browser's drawing of
those calls, not in the page's script; --viewport N adds both replays drawn in
an N x N viewport, which takes away what costs per pixel. A diagnosis run by
hand, not part of the bench's table.

Usage: web_replay.py SITE [--size WxH] [--rounds N] [--seconds S]
       [--viewport N] [--programs DIR]
Runs under Debian's /usr/bin/python3, which sees the packaged selenium, with
tools/ on PYTHONPATH (the show driver), as scripts/bench.sh sets it.
"""

import argparse
import os
import shutil
import statistics
import sys

import web_bench as bench
from show_driver import browser as browser_page

HERE = os.path.dirname(os.path.abspath(__file__))
PLAIN = "bench/fountain_plain.html?width=%d&height=%d"
# Room around the show's canvas for the page's top line and buttons (the
# bench's 1400 x 1200 window for a 1170 x 877 drawing buffer).
WINDOW_MARGIN = (230, 323)


def record(root, page, window, target):
    """Records the page's WebGL calls into the file target."""
    driver, profile = bench.browser(unlimited=True, size=window)
    try:
        bench.fit_viewport(driver, window)
        with open(os.path.join(HERE, "web", "webgl_recorder.js")) as recorder:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": recorder.read()})
        driver.get(root + page)
        bench.wait(driver, "return window.webglRecording && webglRecording.done")
        recorded = driver.execute_script("return JSON.stringify(webglRecording)")
        with open(target, "w") as file:
            file.write(recorded)
    finally:
        bench.close(driver, profile)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--size", default="1170x877")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--viewport", type=int, default=None)
    parser.add_argument("--programs", help="the web build's bench-programs/ (default: beside "
                                           "the site)")
    args = parser.parse_args()
    width, height = (int(n) for n in args.size.split("x"))
    window = (width + WINDOW_MARGIN[0], height + WINDOW_MARGIN[1])
    folder, bench_folder = bench.served_site(os.path.abspath(args.site), args.programs,
                                             "web-replay-site-")
    shutil.copy(os.path.join(HERE, "web", "webgl_replay.html"), bench_folder)
    server, root = browser_page.serve(folder)
    try:
        show = "?geometry=%dx%d" % (width, height)
        plain = PLAIN % (width, height)
        record(root, show, window, os.path.join(bench_folder, "show.json"))
        record(root, plain, window, os.path.join(bench_folder, "plain.json"))
        pages = [("plain page", plain), ("show", show),
                 ("plain page replayed", "bench/webgl_replay.html?recording=plain.json"),
                 ("show replayed", "bench/webgl_replay.html?recording=show.json")]
        if args.viewport:
            for name, recording in (("plain", "plain.json"), ("show", "show.json")):
                pages.append(("%s replayed, %d x %d viewport" % (name, args.viewport,
                                                                 args.viewport),
                              "bench/webgl_replay.html?recording=%s&viewport=%d" %
                              (recording, args.viewport)))
        rates = {name: [] for name, _ in pages}
        driver, profile = bench.browser(unlimited=True, size=window)
        try:
            bench.fit_viewport(driver, window)
            for _ in range(args.rounds):
                for name, page in pages:
                    driver.get(root + page)
                    bench.wait(driver, "return window.showTest && showTest.framesShown > 30")
                    errors = driver.execute_script("return showTest.errors || []")
                    if any(errors):
                        sys.exit("%s: WebGL error %s in its replay" % (name, errors))
                    rates[name].append(bench.rate(driver, args.seconds))
        finally:
            bench.close(driver, profile)
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    base = rates["plain page"]
    print("%dx%d, frames/s a round, and the median ratio to the plain page" % (width, height))
    for name, _ in pages:
        ratio = statistics.median(r / b for r, b in zip(rates[name], base))
        print("  %-40s %s  %.2f" % (name, " ".join("%5.0f" % r for r in rates[name]), ratio))


if __name__ == "__main__":
    main()
