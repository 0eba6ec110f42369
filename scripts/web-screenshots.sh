#!/usr/bin/env bash
# Refreshes the README's pictures of the web page (docs/page-phone.png and
# docs/page-desktop.png): the show running in the page as a phone and as a
# desktop shows it, from headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --web
scripts/web.sh --build
PYTHONPATH="$PWD/tools" /usr/bin/python3 tools/page_pictures.py --site build/web/site --out docs
