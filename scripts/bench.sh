#!/usr/bin/env bash
# Builds the show with its benchmarks (preset "bench") and runs them all: the
# frame loop against a reference loop under Xvfb (also on two cores), start-up
# against a windowed bare SDL GL program, glxgears and a raw Xlib+GLX floor on
# Xvfb and on Xorg's dummy driver (a real mode switch), instructions per frame
# under callgrind, the picture decoder against the memory floor, SDL and
# stb_image, --fps 60 against the same GL work paced alike, and the web build
# in headless Chromium (its weight, the fountain against a plain WebGL page
# drawing it in one draw, and the first frame against the least program built
# alike, warm and cold). Prints one table with every goal and its ratio.
# Extra arguments go to bench/run_all.py (e.g. --cores 6, --rounds 9, --only frames).
# --smoke runs every part once at the least size and fails only when a part
# breaks or gives no rows (the test command's stage; its figures mean nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
# The bench imports the show driver (tools/show_driver) from here.
export PYTHONPATH="$PWD/tools${PYTHONPATH:+:$PYTHONPATH}"

scripts/install-deps.sh --bench
scripts/install-deps.sh --web
echo "== bench: the web build"
scripts/web.sh --build
echo "== bench: configure and build"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
echo "== bench: running (a few minutes)"
exec python3 bench/run_all.py build/bench/bin "$@"
