#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing, then the
# suite in a debug build and again under AddressSanitizer and UBSan, then the
# Windows builds with their tests under Wine, then the two packages of
# scripts/package.sh, built once and checked as a user gets them. The
# end-to-end cases (label e2e) drive the real program on virtual screens; they
# run in the debug build only.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

jobs=$(nproc)
for preset in debug asan; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: tests"
    skip=()
    [[ $preset == asan ]] && skip=(-LE e2e)
    ctest --preset "$preset" -j "$jobs" "${skip[@]}"
done
scripts/fuzz.sh 60 # the picture decoder under libFuzzer, a minute
scripts/test-windows.sh
scripts/package.sh
tests/package/package_test.py --deb build/packages/tembrolis_*_amd64.deb \
    --zip build/packages/tembrolis-*-win32.zip --bmp-tool build/package-deb/bin/rgb_to_bmp
