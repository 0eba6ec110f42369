#!/usr/bin/env bash
# The Windows part of the tests: builds both Windows programs and their
# windowless tests, runs those tests under Wine, then the smoke table of each
# program under Wine on Xvfb (also the ctest "wine_smoke" of each preset).
set -euo pipefail
cd "$(dirname "$0")/.."
# The Python tests and tools import the show driver (tools/show_driver) from here.
export PYTHONPATH="$PWD/tools${PYTHONPATH:+:$PYTHONPATH}"

scripts/install-deps.sh --windows
scripts/build-windows.sh
for preset in windows-i686 windows-x64; do
    echo "== $preset: windowless tests under Wine"
    ctest --preset "$preset" -j "$(nproc)" -E '^wine_smoke$'
done
for preset in windows-i686 windows-x64; do
    /usr/bin/python3 -m pytest -v tests/windows --exe "build/$preset/bin/tembrolis.exe"
done
