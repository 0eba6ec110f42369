"""The browser table's fixtures: the web build's site in headless Chromium,
driven by selenium, beside the desktop build it is compared with.

Each case gets a fresh browser (a profile of its own) on the site, which one
server serves on 127.0.0.1 for the whole run, and presses real keys and
touches in the page. In every case the console holds no uncaught error or
unhandled rejection. A failing case keeps the browser's screenshot and its
console in a folder that the run names at its end.

    /usr/bin/python3 -m pytest tests/web [--site build/web/site]
        [--native build/debug/bin] [--programs build/web/test-programs] [-k NAME]

--native is the desktop build's bin/, with tembrolis and web_reference; the
web build's own test programs are taken from test-programs/ beside the site.
Needs chromium, chromium-driver, python3-selenium (Debian's /usr/bin/python3)
and ImageMagick (convert).
"""

import os
import re
import shutil
import sys
import tempfile

import pytest

TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The show driver, which every test imports, lives in tools/; the helpers the
# modules share live here, whichever way pytest imports them.
sys.path[:0] = [os.path.join(TREE, "tools"), os.path.dirname(os.path.abspath(__file__))]

from selenium.common.exceptions import WebDriverException  # noqa: E402

from show_driver import browser as browser_page  # noqa: E402
from show_driver import check  # noqa: E402
from web_page import Browser, served_folder  # noqa: E402

KEPT = pytest.StashKey()


def pytest_addoption(parser):
    group = parser.getgroup("browser table")
    group.addoption("--site", default=os.path.join(TREE, "build", "web", "site"),
                    help="the web build's site folder (default: build/web/site)")
    group.addoption("--native", default=os.path.join(TREE, "build", "debug", "bin"),
                    help="the desktop build's bin/, with tembrolis and web_reference "
                         "(default: build/debug/bin)")
    group.addoption("--programs",
                    help="the web build's test-programs/ (default: beside the site)")


def pytest_configure(config):
    config.addinivalue_line("markers", "chromium_flags(*flags): Chromium's extra flags for "
                                       "the case's browser")
    config.stash[KEPT] = None


@pytest.fixture(scope="session")
def native(pytestconfig):
    return os.path.abspath(pytestconfig.getoption("native"))


@pytest.fixture(scope="session")
def failures_folder(request):
    """Where failing cases leave their screenshots and consoles; gone at the
    end of a run where nothing failed."""
    folder = tempfile.mkdtemp(prefix="web-test-")
    yield folder
    if request.session.testsfailed:
        request.config.stash[KEPT] = folder
    else:
        shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture(scope="session")
def urls(pytestconfig):
    """The site served for the run: at the root, under missing/ without
    zil3.bmp, under programs/ the table's own programs, and framed.html, the
    page in an iframe of another origin that does not allow fullscreen."""
    site = pytestconfig.getoption("site")
    programs = pytestconfig.getoption("programs") or os.path.join(site, "..", "test-programs")
    check(os.path.isfile(os.path.join(site, "index.html")),
          "no web build in %s (scripts/web.sh --build makes it)" % site)
    folder = served_folder(site, programs)
    server, root = browser_page.serve(folder)
    with open(os.path.join(folder, "framed.html"), "w") as framed:
        framed.write('<!DOCTYPE html><title>Framed</title><iframe name="show" src="%sindex.html"'
                     ' width="760" height="560"></iframe>\n' % root)
    yield {"site": root, "missing": root + "missing/", "folder": os.path.abspath(site),
           "framed": root.replace("127.0.0.1", "localhost") + "framed.html"}
    server.shutdown()
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def browser(request, failures_folder):
    """A fresh headless Chromium, with the flags of the case's chromium_flags
    mark."""
    marker = request.node.get_closest_marker("chromium_flags")
    browser = Browser(marker.args if marker else ())
    browser.failures_folder = failures_folder
    yield browser
    browser.close()


@pytest.hookimpl(hookwrapper=True)
def pytest_pyfunc_call(pyfuncitem):
    """A case that passed with an uncaught error or an unhandled rejection in
    the console fails."""
    outcome = yield
    browser = pyfuncitem.funcargs.get("browser")
    if browser is not None and outcome.excinfo is None:
        uncaught = browser.uncaught_errors()
        check(not uncaught, "the console: %s" % (uncaught[:1],))


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """A failed case's screenshot and console, taken before its browser
    closes."""
    report = (yield).get_result()
    browser = getattr(item, "funcargs", {}).get("browser")
    if report.when != "call" or not report.failed or browser is None:
        return
    stem = os.path.join(browser.failures_folder, re.sub(r"[^\w.-]+", "_", item.name))
    try:
        browser.driver.save_screenshot(stem + ".png")
        browser.keep_console()
        with open(stem + ".console.txt", "w") as out:
            out.write("\n".join(browser.console))
    except WebDriverException:
        pass


def pytest_terminal_summary(terminalreporter, config):
    if config.stash.get(KEPT, None):
        terminalreporter.write_line("Screenshots and console logs kept in " + config.stash[KEPT])
