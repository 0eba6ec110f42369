#!/usr/bin/env bash
# Builds the show and starts it from the folder that holds its pictures. Without
# a display (no reachable X or Wayland server) it runs the show on a virtual
# display for a few seconds instead, switches to the cube once, saves a
# screenshot of each scene and ends the show with Esc.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# True when $DISPLAY or $WAYLAND_DISPLAY names a server that answers.
display_reachable() {
    if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
        local socket=$WAYLAND_DISPLAY
        [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket
        [[ -S $socket ]] && return 0
    fi
    [[ -n ${DISPLAY:-} ]] || return 1
    if command -v xdpyinfo >/dev/null; then
        xdpyinfo >/dev/null 2>&1
    elif [[ $DISPLAY =~ ^:([0-9]+) ]]; then
        [[ -S /tmp/.X11-unix/X${BASH_REMATCH[1]} ]]
    else
        return 0 # a remote display: let the show try
    fi
}

scripts/build-release.sh
bin=$root/build/release/bin

if display_reachable; then
    cd "$bin"
    exec ./tembrolis
fi

echo "No display found: running the show on a virtual display for a few seconds."
scripts/install-deps.sh --headless
PYTHONPATH="$root/tools" python3 -m show_driver shots --binary "$bin/tembrolis" --pictures "$bin" \
    --out "$root/build/release/screenshots"
echo "The show ran and ended cleanly; the screenshots above show both scenes."
