"""The package checks' fixtures: the packages that scripts/package.sh makes,
checked as a user gets them, and one folder of work that the checks share
(the .deb unpacked once, the zip unpacked once).

    /usr/bin/python3 -m pytest tests/package [--deb tembrolis_V_ARCH.deb]
        [--changes tembrolis_V_ARCH.changes] [--zip tembrolis-V-win32.zip]
        [--installer tembrolis-V-setup.exe] [--web-zip tembrolis-V-web.zip]
        [--bmp-tool build/debug/bin/rgb_to_bmp] [--wine-prefix DIR] [-k NAME]

Each package defaults to the one in build/packages/ (scripts/package.sh keeps
one of each there), for the machine's architecture; --bmp-tool is our
rgb_to_bmp, for pictures of one's own. The checks run one after another: one
installs the package on this machine, and the Windows ones share a Wine
prefix. When a check fails, the folder of work is kept and named at the end.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

import pytest

TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The show driver, which every check imports, lives in tools/; the helpers the
# modules share live here, whichever way pytest imports them.
sys.path[:0] = [os.path.join(TREE, "tools"), os.path.dirname(os.path.abspath(__file__))]

from show_driver import check  # noqa: E402
from show_driver import wine  # noqa: E402

PACKAGES = os.path.join(TREE, "build", "packages")
KEPT = pytest.StashKey()


def pytest_addoption(parser):
    group = parser.getgroup("package checks")
    for option, what in (("--deb", "the Debian package (tembrolis_V_ARCH.deb)"),
                         ("--changes", "its .changes (tembrolis_V_ARCH.changes)"),
                         ("--zip", "the Windows zip (tembrolis-V-win32.zip)"),
                         ("--installer", "the Windows installer (tembrolis-V-setup.exe)"),
                         ("--web-zip", "the web zip (tembrolis-V-web.zip)")):
        group.addoption(option, help=what + ", by default the one in build/packages/")
    group.addoption("--bmp-tool", default=os.path.join(TREE, "build", "debug", "bin", "rgb_to_bmp"),
                    help="our rgb_to_bmp (default: build/debug/bin/rgb_to_bmp)")
    group.addoption("--wine-prefix", default=wine.DEFAULT_PREFIX,
                    help="the Wine prefix (made on first use; default: build/wine-prefix)")


def pytest_configure(config):
    # The software renderer's threads, on a machine whose cores the show shares.
    os.environ.setdefault("LP_NUM_THREADS", "2")
    config.stash[KEPT] = None


def package(config, option, pattern):
    """The file the option names, or else the one file of build/packages/ of
    the pattern."""
    given = config.getoption(option)
    if given:
        return os.path.abspath(given)
    found = glob.glob(os.path.join(PACKAGES, pattern))
    check(len(found) == 1, "%d files %s in %s: say which with --%s" % (
        len(found), pattern, PACKAGES, option.replace("_", "-")))
    return found[0]


class Context:
    """The packages, the folder of work, and what is unpacked into it once."""

    def __init__(self, config):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        self.deb = package(config, "deb", "tembrolis_*_%s.deb" % arch)
        self.changes = package(config, "changes", "tembrolis_*_%s.changes" % arch)
        self.zip = package(config, "zip", "tembrolis-*-win32.zip")
        self.installer = package(config, "installer", "tembrolis-*-setup.exe")
        self.web_zip = package(config, "web_zip", "tembrolis-*-web.zip")
        self.bmp_tool = os.path.abspath(config.getoption("bmp_tool"))
        self.wine_prefix = os.path.abspath(config.getoption("wine_prefix"))
        self.workdir = tempfile.mkdtemp(prefix="tembrolis-package-")
        self.root = None
        self.zip_folder = None


@pytest.fixture(scope="session")
def context(request):
    context = Context(request.config)
    yield context
    if request.session.testsfailed:
        request.config.stash[KEPT] = context.workdir
    else:
        shutil.rmtree(context.workdir, ignore_errors=True)


def pytest_terminal_summary(terminalreporter, config):
    if config.stash.get(KEPT, None):
        terminalreporter.write_line("kept: " + config.stash[KEPT])
