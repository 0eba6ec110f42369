#!/usr/bin/env bash
# Refreshes the README's screenshots, docs/fountain.png and docs/cube.png, with
# the real program on a virtual 640 x 480 display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-release.sh
scripts/install-deps.sh --headless
python3 tools/show_driver.py shots --binary build/release/bin/tembrolis \
    --pictures build/release/bin --out docs
