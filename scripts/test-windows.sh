#!/usr/bin/env bash
# The Windows part of the tests: builds both Windows programs and their
# windowless tests, then runs those tests and the smoke table of each program
# under Wine on Xvfb (ctest of the two Windows presets).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows
scripts/build-windows.sh
for preset in windows-i686 windows-x64; do
    echo "== $preset: tests under Wine"
    ctest --preset "$preset" -j "$(nproc)"
done
