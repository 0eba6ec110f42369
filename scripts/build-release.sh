#!/usr/bin/env bash
# Builds the show (release build, without the tests) into build/release; the
# program and its default pictures land in build/release/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
echo "Building tembrolis (release) in build/release ..."
cmake --preset release -DTEMBROLIS_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release -j "$(nproc)"
