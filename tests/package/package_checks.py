"""What the package checks (the modules *_test.py beside this one) share:
running a tool, the project's licence and the --version text that carries
it."""

import os
import subprocess

from show_driver import check

# The top of the source tree, which the fresh clone is made of.
TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


# The project's licence, which the copyright file, the zip and --version carry.
LICENSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "LICENSE")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)


def licence_lines():
    with open(LICENSE) as licence:
        return licence.read().splitlines()


def copyright_line():
    """The licence's copyright line: "Copyright (c) <year> <holders>"."""
    return next(line for line in licence_lines() if line.startswith("Copyright"))


def paragraphs(lines):
    """The paragraphs of a text, each as its list of words."""
    found = [[]]
    for line in lines:
        if line.strip():
            found[-1].extend(line.split())
        elif found[-1]:
            found.append([])
    return [paragraph for paragraph in found if paragraph]


def licence_terms():
    """The licence's paragraphs after its copyright line, as lists of words."""
    lines = licence_lines()
    return paragraphs(lines[lines.index(copyright_line()) + 1:])


def check_version_text(text, version, who):
    """--version in the GNU form: the version, the copyright, the licence and
    the warranty, each on a line of its own."""
    lines = text.splitlines()
    check(lines[:1] == ["tembrolis %s" % version], "%s: the first line is not 'tembrolis %s': %r"
          % (who, version, text))
    check(copyright_line() in lines, "%s names no %r: %r" % (who, copyright_line(), text))
    check(any(line.startswith("License MIT") for line in lines),
          "%s names no MIT licence: %r" % (who, text))
    check(any("NO WARRANTY" in line for line in lines), "%s disclaims no warranty: %r"
          % (who, text))
