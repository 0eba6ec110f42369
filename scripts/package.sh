#!/usr/bin/env bash
# Makes the three packages of a release in build/packages/:
#   tembrolis_<version>_amd64.deb  the Debian package: the command in /usr/games,
#       the program in /usr/lib/games/tembrolis, the default pictures in
#       /usr/share/games/tembrolis, a launcher with its icons (the SVG and PNG
#       pictures drawn from it), the AppStream metadata, the manual page, the
#       copyright file with the licence
#   tembrolis-<version>-win32.zip  the 32-bit Windows program with its three
#       pictures, a README.txt and the LICENSE.txt, in a folder of the same name
#   tembrolis-<version>-web.zip  the show's web page (scripts/web.sh builds it:
#       index.html and its script and style, tembrolis.js, tembrolis.wasm, the
#       three pictures, the app's manifest, icons and service worker) and the
#       LICENSE, in a folder of the same name, to put on any static web server
# The version is the one the built program prints for --version; the Debian
# changelog's newest entry must name the same one. Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --package
jobs=$(nproc)
out=build/packages
mkdir -p "$out"
# One of each, this one.
rm -f "$out"/tembrolis_*_amd64.deb "$out"/tembrolis-*-win32.zip "$out"/tembrolis-*-web.zip

# --- Debian package ---------------------------------------------------------
# A release build of its own, with Debian's build flags (hardening included),
# installed with the Debian layout. It links libGL itself rather than the
# vendor-neutral libOpenGL: SDL loads libGL at run time anyway, and so
# dpkg-shlibdeps names it among the dependencies.
build=build/package-deb
changelog=packaging/debian/changelog
echo "== Debian package: build in $build"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBROLIS_BUILD_TESTS=OFF \
      -DTEMBROLIS_DEBIAN_LAYOUT=ON -DTEMBROLIS_PNG_ICONS=ON -DCMAKE_INSTALL_PREFIX=/usr \
      -DOpenGL_GL_PREFERENCE=LEGACY >/dev/null
cmake --build "$build" -j "$jobs"
unset CXXFLAGS LDFLAGS

version=$("$build/bin/tembrolis" --version | sed -n '1s/^tembrolis //p')
logged=$(dpkg-parsechangelog -l "$changelog" -S Version)
if [[ -z $version || $version != "$logged" ]]; then
    echo "package.sh: the program says version '$version', $changelog says '$logged'" >&2
    exit 1
fi
# Every file in the package carries the changelog entry's time.
SOURCE_DATE_EPOCH=$(date -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%s)
export SOURCE_DATE_EPOCH

# dpkg-shlibdeps wants the package's files in debian/<package>/ (with its
# DEBIAN/) below the folder it runs in, next to a debian/control naming the
# package.
root=$build/debian/tembrolis
rm -rf "$root"
DESTDIR="$PWD/$root" cmake --install "$build" --strip >/dev/null
# The files written from templates keep the template's mode, which follows
# the umask of the checkout (0664 under umask 002): every file and folder is
# made writable by its owner only, executables stay executable.
chmod -R u=rwX,go=rX "$root"
docs=$root/usr/share/doc/tembrolis
install -d "$docs"
install -m 644 packaging/debian/copyright "$docs/copyright"
gzip -9n <"$changelog" >"$docs/changelog.gz"
gzip -9n "$root/usr/share/man/man6/tembrolis.6"
chmod 644 "$docs/changelog.gz" "$root/usr/share/man/man6/tembrolis.6.gz"
install -d "$root/DEBIAN"
printf 'Source: tembrolis\n\nPackage: tembrolis\nArchitecture: amd64\n' >"$build/debian/control"
depends=$(cd "$build" && dpkg-shlibdeps -O debian/tembrolis/usr/lib/games/tembrolis/tembrolis)
depends=${depends#shlibs:Depends=}
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$changelog" | head -n 1)
installed_size=$(du -sk --apparent-size "$root" | cut -f1)

sed -e "s/@version@/$version/" -e "s/@maintainer@/$maintainer/" \
    -e "s/@installed_size@/$installed_size/" -e "s/@depends@/$depends/" \
    packaging/debian/control.in >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
deb=$out/tembrolis_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Built: $deb"

# --- Windows zip --------------------------------------------------------------
echo "== Windows zip: build in build/windows-i686"
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 -j "$jobs"
name=tembrolis-$version-win32
folder=build/package-win32/$name
rm -rf "$(dirname "$folder")"
mkdir -p "$folder"
cp build/windows-i686/bin/tembrolis.exe build/windows-i686/bin/{zil3,Ombrel,zillogo}.bmp "$folder/"
i686-w64-mingw32-strip "$folder/tembrolis.exe"
# Windows' own editor wants CR LF line ends.
sed -e "s/@version@/$version/" -e 's/$/\r/' packaging/windows/README.txt >"$folder/README.txt"
sed -e 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
zip="$PWD/$out/$name.zip"
rm -f "$zip"
find "$folder" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$(dirname "$folder")" && zip -q -X -r "$zip" "$name")
echo "Built: $out/$name.zip"

# --- Web zip ------------------------------------------------------------------
echo "== Web zip: build in build/web"
scripts/web.sh --build
name=tembrolis-$version-web
folder=build/package-web/$name
rm -rf "$(dirname "$folder")"
mkdir -p "$folder"
# The site's files, as the build lists them (the LICENSE among them).
while read -r file; do
    cp "build/web/site/$file" "$folder/"
done < build/web/site_files.txt
chmod 644 "$folder"/*
zip="$PWD/$out/$name.zip"
rm -f "$zip"
find "$folder" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$(dirname "$folder")" && zip -q -X -r "$zip" "$name")
echo "Built: $out/$name.zip"
