#!/usr/bin/env bash
# Builds the show and starts it from the folder that holds its pictures.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
echo "Building tembrolis (release)..."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
cd build/release/bin
exec ./tembrolis
