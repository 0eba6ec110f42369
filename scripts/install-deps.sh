#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing) needs,
# only those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev
          libegl-dev)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(googletest libgtest-dev xvfb xauth xdotool x11-utils x11-xserver-utils
               imagemagick python3 openbox wmctrl clang libclang-rt-14-dev)
    # The software renderer that the offscreen scene tests draw with.
    packages+=(libgl1-mesa-dri)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q >/dev/null
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
