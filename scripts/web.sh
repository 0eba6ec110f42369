#!/usr/bin/env bash
# Builds the show for the browser into build/web/site/ (our page, tembrolis.js,
# tembrolis.wasm, the three default pictures, the app's manifest and icons,
# the service worker for offline visits) and serves that folder on
# http://127.0.0.1:8080/ until Ctrl+C. With --build: builds only. Installs what
# is missing first (emscripten and the rest, from Debian).
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
case "${1:-}" in
--build) build_only=1 ;;
"") ;;
*)
    echo "usage: scripts/web.sh [--build]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh --web-build
# The preset names emscripten's toolchain and gives its Node the packaged
# modules (NODE_PATH).
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
site=build/web/site
echo "Built: $site/"
[[ $build_only -eq 1 ]] && exit 0

address=127.0.0.1
port=8080
echo "Serving the show on http://$address:$port/ (Ctrl+C ends)"
exec python3 -m http.server --bind "$address" --directory "$site" "$port"
