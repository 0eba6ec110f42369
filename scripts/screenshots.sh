#!/usr/bin/env bash
# Refreshes the README's pictures with the real program on a virtual 640 x 480
# display: the stills docs/fountain.png and docs/cube.png, and the animation
# docs/tembrolis.webp, filmed from the frames the show draws (a few seconds of
# the fountain, then the cube turning).
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONPATH="$PWD/tools${PYTHONPATH:+:$PYTHONPATH}"

scripts/build-release.sh
scripts/install-deps.sh --headless
python3 -m show_driver shots --binary build/release/bin/tembrolis \
    --pictures build/release/bin --out docs
python3 -m show_driver film --binary build/release/bin/tembrolis \
    --pictures build/release/bin --grabber build/release/tools/frame_grabber.so \
    --out docs/tembrolis.webp
ls -l docs/tembrolis.webp
