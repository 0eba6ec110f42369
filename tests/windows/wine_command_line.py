#!/usr/bin/env python3
"""The Windows program's command line under Wine, without a display: --help
and --version print their text with exit code 0 (and, where it cannot be
written, a write-error line on stderr with 1), and a mistake (an unknown
option, --fps without a good rate, a bad --geometry) prints its two lines on
stderr with exit code 2 before any window exists.

Usage: wine_command_line.py --exe build/windows-i686/bin/tembrolis.exe
"""

import argparse
import os
import subprocess
import sys

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                        "wine-run.sh")
TRY_HELP = "Try 'tembrolis --help'."
# A hang guard only: a mistake ends the program before any window.
RUN_LIMIT_S = 300

CASES = [  # arguments, exit code, the stream that must hold the text, what it must say
    (["--windw"], 2, "stderr", ["tembrolis: unknown option '--windw'", TRY_HELP]),
    (["picture.bmp", "--fps"], 2, "stderr",
     ["tembrolis: option '--fps' needs a number of frames a second", TRY_HELP]),
    (["--fps", "abc", "--window"], 2, "stderr",
     ["tembrolis: invalid frames a second for --fps: 'abc' (a whole number from 1 to 1000)",
      TRY_HELP]),
    (["--geometry", "640x480x8"], 2, "stderr",
     ["tembrolis: invalid size for --geometry: '640x480x8' (WxH, each a whole number from 64 "
      "to 16384)", TRY_HELP]),
    (["-V"], 0, "stdout", None),
    (["--window", "-h"], 0, "stdout", None),
]
HELP_MENTIONS = ("--window", "--desktop", "--fps N", "--vsync", "--show-fps", "-h, --help",
                 "-V, --version", "--geometry WxH", "2 for an unknown option")
# Where a text cannot be written: into a full device, and with standard output
# closed (the shell's >&-). The reason after the line's start is the system's.
UNWRITABLE = [("into a full device", ">/dev/full"), ("with stdout closed", ">&-")]
WRITE_ERROR = "tembrolis: write error: "


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    failures = []
    for arguments, code, stream, lines in CASES:
        result = subprocess.run([WINE_RUN, os.path.abspath(args.exe)] + arguments, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=RUN_LIMIT_S)
        name = " ".join(arguments)
        out = result.stdout.decode(errors="replace").replace("\r\n", "\n")
        err = result.stderr.decode(errors="replace").replace("\r\n", "\n")
        text, other = (err, out) if stream == "stderr" else (out, err)
        if result.returncode != code:
            failures.append("%s ended with %d, expected %d" % (name, result.returncode, code))
        if other:
            failures.append("%s wrote %r on the other stream" % (name, other[:300]))
        if lines is not None and text.splitlines() != lines:
            failures.append("%s wrote %r on %s, expected %r" % (name, text[:300], stream, lines))
        if lines is None and "-h" in arguments:
            missing = [m for m in HELP_MENTIONS if m not in text]
            if missing:
                failures.append("--help does not mention %s" % ", ".join(missing))
        if lines is None and "-V" in arguments and not text.startswith("tembrolis "):
            failures.append("-V printed %r" % text[:300])
    for where, redirection in UNWRITABLE:
        for option in ("--help", "--version"):
            result = subprocess.run(["sh", "-c", 'exec "$0" "$1" "$2" %s' % redirection,
                                     WINE_RUN, os.path.abspath(args.exe), option], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=RUN_LIMIT_S)
            err = result.stderr.decode(errors="replace").replace("\r\n", "\n")
            lines = err.splitlines()
            if result.returncode != 1 or len(lines) != 1 or not lines[0].startswith(WRITE_ERROR) \
                    or len(lines[0]) == len(WRITE_ERROR):
                failures.append("%s %s ended with %d and wrote %r on stderr, expected 1 and "
                                "one line %r with the reason" % (option, where, result.returncode,
                                                                 err[:300], WRITE_ERROR))
    for failure in failures:
        print("FAILED: %s" % failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
