#!/usr/bin/env python3
"""The real program's command line: --help and --version (and -h, -V) print
their text on stdout and end with 0 without a display or pictures; a text that
cannot be written (a full device, stdout closed) ends with 1 and a write-error
line on stderr; an unknown option or a bad rate prints two lines
on stderr and ends with 2 before any window; words not beginning with '-' are
ignored and the show starts.

Usage: program_arguments.py --binary PATH --pictures DIR --version X.Y
Like every user of the show driver, it runs with tools/ on PYTHONPATH
(PYTHONPATH=tools tests/app/program_arguments.py ... from the top of the tree).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import show_driver as sd

# What a user must learn from --help.
HELP_MENTIONS = ("Usage: tembrolis", "-h, --help", "-V, --version", "--window", "--desktop",
                 "--geometry WxH", "--fps N", "--vsync", "--show-fps", "Space", "keypad +",
                 "Up / Down", "Left / Right", "Esc", "zil3.bmp", "Ombrel.bmp", "zillogo.bmp",
                 "current folder", "Exit codes: 0", "1 when a picture cannot be loaded",
                 "2 for an unknown option")
# What --version prints after its first line "tembrolis X.Y", in the GNU form.
VERSION_NOTICE = ("Copyright (c) 2026 the tembrolis developers\n"
                  "License MIT: the Expat licence <https://spdx.org/licenses/MIT.html>.\n"
                  "This is free software: you are free to change and redistribute it.\n"
                  "There is NO WARRANTY, to the extent permitted by law.\n")
TRY_HELP = "Try 'tembrolis --help'.\n"


def without_display():
    """An environment in which the show could not open a window."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
        env.pop(name, None)
    return env


def run_text(binary, folder, arguments, stdout=subprocess.PIPE):
    return subprocess.run([binary] + arguments, cwd=folder, env=without_display(),
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=sd.PATIENCE_S)


def check_texts(binary, version, folder):
    """Failures as a list of messages; the folder holds no pictures."""
    failures = []
    version_text = "tembrolis %s\n%s" % (version, VERSION_NOTICE)
    cases = [
        (["--help"], None),
        (["-h"], None),
        (["ignored", "--window", "--help", "--windw"], None),
        (["--version"], version_text),
        (["-V"], version_text),
        (["picture.bmp", "--version", "--help"], version_text),
    ]
    for arguments, expected in cases:
        result = run_text(binary, folder, arguments)
        out = result.stdout.decode(errors="replace")
        name = " ".join(arguments)
        if result.returncode != 0:
            failures.append("%s ended with %d" % (name, result.returncode))
        if result.stderr:
            failures.append("%s wrote to stderr: %r" % (name, result.stderr))
        if expected is not None and out != expected:
            failures.append("%s printed %r, expected %r" % (name, out, expected))
        if expected is None:
            words = " ".join(out.split())  # line breaks fall anywhere
            missing = [mention for mention in HELP_MENTIONS if mention not in words]
            if missing:
                failures.append("%s does not mention %s" % (name, ", ".join(missing)))
    mistakes = [
        (["--windw"], "tembrolis: unknown option '--windw'\n"),
        (["picture.bmp", "--fps"], "tembrolis: option '--fps' needs a number of frames a "
         "second\n"),
        (["--fps", "0", "--help"], "tembrolis: invalid frames a second for --fps: '0' (a whole "
         "number from 1 to 1000)\n"),
        (["--geometry", "63x480", "--window"], "tembrolis: invalid size for --geometry: "
         "'63x480' (WxH, each a whole number from 64 to 16384)\n"),
    ]
    for arguments, line in mistakes:
        result = run_text(binary, folder, arguments)
        name = " ".join(arguments)
        if result.returncode != 2:
            failures.append("%s ended with %d, expected 2" % (name, result.returncode))
        if result.stdout or result.stderr.decode(errors="replace") != line + TRY_HELP:
            failures.append("%s printed %r on stdout and %r on stderr, expected %r"
                            % (name, result.stdout, result.stderr, line + TRY_HELP))
    # A text that cannot be written: a full device, or standard output closed
    # (the shell's >&-), ends with 1 and says why on stderr, as GNU programs do.
    unwritable = [
        ("into a full device", ">/dev/full", "No space left on device"),
        ("with stdout closed", ">&-", "Bad file descriptor"),
    ]
    for where, redirection, reason in unwritable:
        for option in ("--help", "--version"):
            result = subprocess.run(["sh", "-c", 'exec "$0" "$1" %s' % redirection, binary,
                                     option], cwd=folder, env=without_display(),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=sd.PATIENCE_S)
            line = "tembrolis: write error: %s\n" % reason
            if result.returncode != 1 or result.stderr.decode(errors="replace") != line:
                failures.append("%s %s ended with %d and wrote %r on stderr, expected 1 and %r"
                                % (option, where, result.returncode, result.stderr, line))
    return failures


def check_ignored_arguments(binary, pictures, folder):
    """Words not beginning with '-' start the show as none would; Esc ends it
    with 0."""
    for name in sd.PICTURES:
        shutil.copy(os.path.join(pictures, name), folder)
    xvfb = sd.start_xvfb(640, 480)
    display = xvfb.display
    show = None
    try:
        show = subprocess.Popen([binary, "fullscreen", "help", "/?", "zil3.bmp"], cwd=folder,
                                env=sd.display_env(display), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        window = sd.find_show_window(display, show)
        sd.press_until(display, window, "Escape", "the end of the show after Esc",
                       lambda: show.poll() is not None)
        code = sd.wait_exit(show)
        out = show.stdout.read()
        if code != 0:
            return ["with ignored words, Esc ended the show with %s: %s"
                    % (code, show.stderr.read().decode(errors="replace")[-2000:])]
        if out:
            return ["with ignored words, the show printed %r" % out]
        return []
    finally:
        sd.stop_process(show)
        sd.stop_process(xvfb)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--version", required=True, help="the version --version must print")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    folder = tempfile.mkdtemp(prefix="tembrolis-arguments-")
    try:
        failures = check_texts(binary, args.version, folder)
        try:
            failures += check_ignored_arguments(binary, os.path.abspath(args.pictures), folder)
        except sd.DriverError as error:
            failures.append("with ignored words: %s" % error)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAILED: %s" % failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
