"""The end-to-end cases' fixtures: where the program and the test tools are, and
for every case a Fixture of its own (its own folder of pictures, its own
servers) that ends whatever the case started, keeps its folder when the case
fails and otherwise removes it. Every case has a time limit (pytest-timeout),
so that a hung case fails instead of hanging the run.

    pytest tests/e2e -n 2                 every case, two at a time
    pytest tests/e2e -k space             the cases whose names hold "space"
    pytest 'tests/e2e/test_desktop.py::test_desktop[sigkill]'   one case

The paths come from the build folder (--build-dir, by default build/debug),
which names them in tests/e2e/show_paths.txt; any of them can be given as an
option instead.
"""

import argparse
import os
import re
import shutil
import signal
import sys
import tempfile

import pytest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tools"))  # the show driver

from show_fixture import CASE_TIME_LIMIT, Fixture  # noqa: E402

# Some cases press Ctrl+C on the show by sending it SIGINT. A run started in
# the background of a script inherits SIGINT ignored, and the show, as any
# program, leaves an ignored SIGINT ignored; so the harness (each worker
# imports this file) takes SIGINT back, and the shows it starts get it at its
# default.
if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)


# The paths a case may use, by option name: what the build writes into its
# show_paths.txt under the same names.
PATH_OPTIONS = {
    "binary": "the program",
    "pictures": "the folder of the default pictures",
    "probe": "the X probe (x_probe.cpp)",
    "host-window": "another program's window (host_window.cpp)",
    "frame-counter": "the library that counts and paces the show's frames",
    "read-gate": "the library that holds the picture reads",
    "grabber": "the frame grabber library",
    "bmp-tool": "our rgb_to_bmp, which writes the test pictures",
}
PATHS_FILE = os.path.join("tests", "e2e", "show_paths.txt")
# Cases that run long are started first, so that a run of cases side by side
# does not end waiting for one of them.
STARTS_FIRST = "starts_first"

# llvmpipe starts a thread per core in every program; many cases run at once.
os.environ.setdefault("LP_NUM_THREADS", "2")


def pytest_addoption(parser):
    group = parser.getgroup("e2e", "the end-to-end cases")
    group.addoption("--build-dir", default=os.path.join(TOP, "build", "debug"),
                    help="the build folder (default build/debug), which names the paths "
                    "below and is installed by the install cases")
    for name, what in PATH_OPTIONS.items():
        group.addoption("--" + name, help=what + " (default: as the build folder names it)")
    group.addoption("--keep", action="store_true",
                    help="keep every case's folder and screenshots, not only a failed one's")


def pytest_configure(config):
    config.addinivalue_line("markers", STARTS_FIRST + ": a long case, started before the rest")
    if not config.pluginmanager.hasplugin("timeout"):
        raise pytest.UsageError("the end-to-end cases need pytest-timeout (python3-pytest-timeout, "
                                "scripts/install-deps.sh --test), so that a hung case fails")


def pytest_collection_modifyitems(items):
    for item in items:
        if item.get_closest_marker("timeout") is None:
            item.add_marker(pytest.mark.timeout(CASE_TIME_LIMIT))
    items.sort(key=lambda item: item.get_closest_marker(STARTS_FIRST) is None)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "report_" + report.when, report)


@pytest.fixture(scope="session")
def show_paths(pytestconfig):
    """The paths of the program and the tools, from the build folder unless
    given as options."""
    build_dir = os.path.abspath(pytestconfig.getoption("--build-dir"))
    named = {}
    listed = os.path.join(build_dir, PATHS_FILE)
    if os.path.exists(listed):
        with open(listed) as paths:
            for line in paths:
                name, _, path = line.rstrip("\n").partition("=")
                named[name] = path
    found = {"build_dir": build_dir}
    for name in PATH_OPTIONS:
        path = pytestconfig.getoption("--" + name) or named.get(name)
        if not path:
            pytest.exit("no path for --%s: build %s first (cmake --preset debug && cmake "
                        "--build --preset debug) or give it" % (name, build_dir), returncode=4)
        found[name.replace("-", "_")] = os.path.abspath(path)
    return found


@pytest.fixture
def fx(request, show_paths):
    """The case's Fixture in a folder of its own; afterwards every process of
    the case ends, and the folder goes unless the case failed (or --keep)."""
    case = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.name).strip("_")
    workdir = tempfile.mkdtemp(prefix="tembrolis-e2e-%s-" % case)
    print("case folder: %s (kept when the case fails)" % workdir)
    fixture = Fixture(argparse.Namespace(case=case, **show_paths), workdir)
    yield fixture
    fixture.close()
    report = getattr(request.node, "report_call", None)
    if not request.config.getoption("--keep") and report is not None and report.passed:
        shutil.rmtree(workdir, ignore_errors=True)
