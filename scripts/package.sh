#!/usr/bin/env bash
# Makes the packages of a release in build/packages/:
#   tembrolis_<version>_<arch>.deb  the Debian package, built by
#       dpkg-buildpackage from debian/ for the machine's architecture: the
#       command in /usr/games, the program in /usr/lib/games/tembrolis, the
#       default pictures in /usr/share/games/tembrolis, a launcher with its
#       icons (the SVG and PNG pictures drawn from it), the AppStream metadata,
#       the manual page, the copyright file with the licence; beside it its
#       tembrolis-dbgsym_<version>_<arch>.deb (the program's debug symbols),
#       the source package (tembrolis_<version>.dsc and .tar.xz) and the
#       .changes and .buildinfo that list them
#   tembrolis-<version>-win32.zip  the 32-bit Windows program with its three
#       pictures, a README.txt and the LICENSE.txt, in a folder of the same name
#   tembrolis-<version>-setup.exe  the same files in a Windows installer
#       (packaging/windows/tembrolis.nsi): Program Files, a Start-menu entry,
#       an entry in Apps & features, an uninstaller
#   tembrolis-<version>-web.zip  the show's web page (scripts/web.sh builds it:
#       index.html and its script and style, tembrolis.js, tembrolis.wasm, the
#       three pictures, the app's manifest, icons and service worker) and the
#       LICENSE, in a folder of the same name, to put on any static web server
# The version is the one the newest entry of debian/changelog names; the built
# program must print the same for --version. Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --package
jobs=$(nproc)
out=build/packages
mkdir -p "$out"
# One of each, this one.
rm -f "$out"/tembrolis{_,-dbgsym_}* "$out"/tembrolis-*-{win32.zip,setup.exe,web.zip}

# --- Debian package ---------------------------------------------------------
# Built as a Debian developer builds it, with dpkg-buildpackage over debian/,
# from a copy of the tree (the files git tracks or would track, as they are
# now) in build/package-deb/: dpkg-buildpackage writes its results next to
# the tree it builds, and those land in build/packages/.
arch=$(dpkg --print-architecture)
deb_build=build/package-deb
changelog=debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
source_tree=$deb_build/tembrolis-$version
echo "== Debian package: build in $source_tree"
rm -rf "$deb_build"
mkdir -p "$source_tree"
git ls-files -z --cached --others --exclude-standard |
    tar -c --null -T - | tar -x -C "$source_tree"
(cd "$source_tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc)

program=$source_tree/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/bin/tembrolis
said=$("$program" --version | sed -n '1s/^tembrolis //p')
if [[ -z $said || $said != "$version" ]]; then
    echo "package.sh: the program says version '$said', $changelog says '$version'" >&2
    exit 1
fi
for file in tembrolis_"$version"_"$arch".{deb,changes,buildinfo} \
    tembrolis-dbgsym_"$version"_"$arch".deb tembrolis_"$version".{dsc,tar.xz}; do
    mv "$deb_build/$file" "$out/"
done
echo "Built: $out/tembrolis_${version}_$arch.deb (and its -dbgsym, source and .changes)"
# Every file of the other packages carries the changelog entry's time too.
SOURCE_DATE_EPOCH=$(date -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%s)
export SOURCE_DATE_EPOCH

# The file name of the show's picture for `$1` (particle, banner or logo), from
# the show's one list of its pictures.
picture_file() {
    awk -v role="$1" '$1 == role { print $2 }' src/common/show_pictures.txt
}
particle=$(picture_file particle)
banner=$(picture_file banner)
logo=$(picture_file logo)

# --- Windows zip --------------------------------------------------------------
echo "== Windows zip: build in build/windows-i686"
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 -j "$jobs"
name=tembrolis-$version-win32
folder=build/package-win32/$name
rm -rf "$(dirname "$folder")"
mkdir -p "$folder"
for file in tembrolis.exe "$particle" "$banner" "$logo"; do
    cp "build/windows-i686/bin/$file" "$folder/"
done
i686-w64-mingw32-strip "$folder/tembrolis.exe"
# The same program under a screen saver's name, which makes it take a saver's
# arguments (/s, /p HWND, /c).
cp "$folder/tembrolis.exe" "$folder/tembrolis.scr"
# Windows' own editor wants CR LF line ends.
sed -e "s/@version@/$version/" -e 's/$/\r/' packaging/windows/README.txt >"$folder/README.txt"
sed -e 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
zip="$PWD/$out/$name.zip"
rm -f "$zip"
find "$folder" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$(dirname "$folder")" && zip -q -X -r "$zip" "$name")
echo "Built: $out/$name.zip"

# --- Windows installer --------------------------------------------------------
# The same files, with the program's icon, in an NSIS installer (makensis takes
# absolute paths: it reads them relative to the script's folder).
setup=$out/tembrolis-$version-setup.exe
makensis -V2 -WX -DVERSION="$version" -DFILES="$PWD/$folder" \
    -DICON="$PWD/build/windows-i686/resources/tembrolis.ico" -DOUTFILE="$PWD/$setup" \
    -DPARTICLE="$particle" -DBANNER="$banner" -DLOGO="$logo" \
    packaging/windows/tembrolis.nsi
touch -d "@$SOURCE_DATE_EPOCH" "$setup"
echo "Built: $setup"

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
