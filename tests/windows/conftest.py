"""The Wine smoke table's fixtures: the Windows program, the Wine prefix it
runs in, and a fresh screen for each case.

    /usr/bin/python3 -m pytest tests/windows
        [--exe build/windows-i686/bin/tembrolis.exe] [--prefix DIR] [-k NAME]

The cases run one after another: every screen ends the prefix's Wine server
when it closes, which would end another case's programs under it. A failing
case keeps its Wine log and the screen's last shot in a folder that the run
names at its end. Needs wine, Xvfb, Xorg's dummy video driver, xdotool,
x11-utils (xwininfo) and ImageMagick (import).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The show driver, which every test imports, lives in tools/; the helpers the
# modules share live here, whichever way pytest imports them.
sys.path[:0] = [os.path.join(TREE, "tools"), os.path.dirname(os.path.abspath(__file__))]

from show_driver import check  # noqa: E402
from show_driver.wine import DEFAULT_PREFIX, RUN_LIMIT_S, WINE_RUN, Screen  # noqa: E402

KEPT = pytest.StashKey()


def pytest_addoption(parser):
    group = parser.getgroup("Wine smoke table")
    group.addoption("--exe",
                    default=os.path.join(TREE, "build", "windows-i686", "bin", "tembrolis.exe"),
                    help="the tembrolis.exe to run (default: the 32-bit build's)")
    group.addoption("--prefix", default=DEFAULT_PREFIX,
                    help="the Wine prefix (made on first use; default: build/wine-prefix)")


def pytest_configure(config):
    config.stash[KEPT] = None


@pytest.fixture(scope="session")
def exe(pytestconfig):
    path = os.path.abspath(pytestconfig.getoption("exe"))
    check(os.path.isfile(path), "no %s (scripts/build-windows.sh makes it)" % path)
    return path


@pytest.fixture(scope="session")
def folder(exe):
    """The build's bin folder, with the default pictures beside the .exe."""
    return os.path.dirname(exe)


@pytest.fixture(scope="session")
def wine_env(pytestconfig):
    """The environment with the prefix, made before the first screen, outside
    any case's time limit; its Wine server is ended then, since its desktop
    process would hold on to no display."""
    env = dict(os.environ)
    env["WINEPREFIX"] = os.path.abspath(pytestconfig.getoption("prefix"))
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=RUN_LIMIT_S)
    subprocess.run([WINE_RUN, "cmd", "/c", "exit"],
                   env={k: v for k, v in env.items() if k != "DISPLAY"}, **quiet)
    subprocess.run(["wineserver", "-k"], env=env, **quiet)
    return env


@pytest.fixture(scope="session")
def logs(request):
    """The Wine logs of the run; gone at its end when nothing failed."""
    folder = tempfile.mkdtemp(prefix="wine-smoke-")
    yield folder
    if request.session.testsfailed:
        request.config.stash[KEPT] = folder
    else:
        shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def log(request, logs):
    """The case's Wine log; the folders it copies the program into go beside it."""
    return os.path.join(logs, re.sub(r"[^\w.-]+", "_", request.node.name) + ".log")


@pytest.fixture
def screen(request, wine_env, logs):
    """A fresh screen of the case's kind, (width, height, depth) as the
    parametrize table gives it to Screen."""
    width, height, depth = request.param
    screen = Screen(width, height, depth, wine_env, logs)
    yield screen
    screen.close()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """A failed case's last shot, taken before its screen closes."""
    report = (yield).get_result()
    funcargs = getattr(item, "funcargs", {})
    if report.when == "call" and report.failed and "screen" in funcargs and "log" in funcargs:
        funcargs["screen"].save_last_shot(funcargs["log"][:-4] + ".png")


def pytest_terminal_summary(terminalreporter, config):
    if config.stash.get(KEPT, None):
        terminalreporter.write_line("Wine logs kept in " + config.stash[KEPT])
