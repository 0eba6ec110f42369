#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing) needs,
# only those that are missing. With --windows-build: what cross-building the
# Windows programs needs; with --windows: that and what running them under Wine
# on Xvfb needs; with --headless: what running the show on a virtual display
# needs (scripts/run.sh without a display, scripts/screenshots.sh); with
# --bench: what scripts/bench.sh needs; with --package: what scripts/package.sh
# needs; with --web-build: what building the show for the browser needs
# (scripts/web.sh); with --web: that and what the browser tests need. Uses sudo
# when not root.
set -euo pipefail

# The window-system layer talks to X directly: a lost display, and the
# display-mode guardian's XRandR (its layout reads through XCB).
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libxrandr-dev
          libx11-xcb-dev libxcb-randr0-dev libgl-dev libglu1-mesa-dev libegl-dev)
windows=0
recommends=(--no-install-recommends)
if [[ "${1:-}" == "--windows-build" ]]; then
    # rsvg-convert and icotool draw the program's icon from the launcher's SVG.
    packages=(cmake ninja-build g++ mingw-w64 googletest librsvg2-bin icoutils)
elif [[ "${1:-}" == "--windows" ]]; then
    # The 32-bit program runs under Wine's 32-bit half, from the i386 archive.
    # Wine finds its X11 and OpenGL libraries through its recommendations.
    windows=1
    recommends=()
    packages=(cmake ninja-build g++ mingw-w64 googletest librsvg2-bin icoutils nsis
              wine wine64 wine32:i386 xvfb xauth
              xdotool x11-utils imagemagick python3 xserver-xorg-core xserver-xorg-video-dummy
              python3-pytest python3-pytest-xdist)
elif [[ "${1:-}" == "--web-build" ]]; then
    # Emscripten (it brings Node, which its optimiser runs on) for the program,
    # the native compiler for the build-time tools that draw the pictures,
    # rsvg-convert for the app's icons, and Python for serving the site.
    packages=(cmake ninja-build g++ emscripten librsvg2-bin python3)
elif [[ "${1:-}" == "--web" ]]; then
    # The browser tests: headless Chromium driven by selenium, ImageMagick to
    # read its screenshots, and the desktop build they compare with.
    packages+=(emscripten librsvg2-bin python3 chromium chromium-driver python3-selenium imagemagick
               libgl1-mesa-dri googletest libgtest-dev python3-pytest python3-pytest-xdist)
elif [[ "${1:-}" == "--test" ]]; then
    packages+=(googletest libgtest-dev xvfb xauth xdotool x11-utils x11-xserver-utils
               imagemagick python3 openbox wmctrl clang libclang-rt-14-dev)
    # The Python harness's runner, with its plug-ins that run cases side by
    # side and end a case that hangs.
    packages+=(python3-pytest python3-pytest-xdist python3-pytest-timeout)
    # The software renderer that the offscreen scene tests draw with.
    packages+=(libgl1-mesa-dri)
    # The end-to-end tests' X probe, and the launcher check.
    packages+=(libx11-dev libxss-dev libxfixes-dev libxtst-dev desktop-file-utils)
    # Real desktops: Xorg that switches modes (dummy driver), weston with Xwayland.
    packages+=(xserver-xorg-core xserver-xorg-video-dummy weston xwayland)
    # The ways a user kills the show by its name (killall, pkill).
    packages+=(psmisc procps)
    # The package checks: lintian, and AppStream's validator for the metadata.
    packages+=(lintian appstream)
    # The screen-saver cases' real daemon, and xmllint for the package's
    # settings description of it.
    packages+=(xscreensaver xscreensaver-gl libxml2-utils)
elif [[ "${1:-}" == "--headless" ]]; then
    packages+=(xvfb xauth xdotool x11-utils imagemagick python3 libgl1-mesa-dri)
elif [[ "${1:-}" == "--package" ]]; then
    # The Debian package's tools (dpkg-buildpackage with debhelper, over the
    # build dependencies that debian/control names), rsvg-convert for its PNG
    # icons, the cross compiler for the Windows zip and installer, NSIS for
    # the installer, icoutils for the program's icon and emscripten for the
    # web zip.
    packages+=(dpkg-dev debhelper fakeroot git librsvg2-bin zip mingw-w64 googletest nsis
               icoutils emscripten)
elif [[ "${1:-}" == "--bench" ]]; then
    packages+=(libbenchmark-dev libstb-dev valgrind xvfb xauth xdotool x11-utils python3 libgl1-mesa-dri)
    # The start-up race's peer (glxgears) and its mode-switching X server
    # (Xorg with the dummy driver, modes read and put back with xrandr).
    packages+=(mesa-utils xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
    # The saver part's peer, xscreensaver's gears.
    packages+=(xscreensaver-gl)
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
if [[ $windows -eq 1 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -q >/dev/null
"${sudo[@]}" apt-get install -y -q "${recommends[@]}" "${missing[@]}" >/dev/null
