#!/usr/bin/env bash
# Cross-builds the Windows program, 32- and 64-bit, with mingw-w64:
# build/windows-i686/bin/tembrolis.exe and build/windows-x64/bin/tembrolis.exe,
# each next to its three default pictures. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows-build
jobs=$(nproc)
for preset in windows-i686 windows-x64; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done
echo "Built: build/windows-i686/bin/tembrolis.exe (32-bit), build/windows-x64/bin/tembrolis.exe (64-bit)"
