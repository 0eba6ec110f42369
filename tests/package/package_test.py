#!/usr/bin/env python3
"""Checks the three packages that scripts/package.sh makes, as a user gets them.

  Debian package: its files and Depends line (dpkg-deb), lintian without
      errors or warnings; unpacked, the AppStream metadata validates, the PNG
      icons have their sizes, the launcher validates, the copyright file
      carries the licence, the launcher's command in the launcher's folder and
      the command from a terminal start the show on Xvfb, Esc ends it with 0;
      the command uses the pictures of the folder it starts in when there are
      any; --version names the copyright and the licence.
  Windows zip: the .exe, the three pictures, README.txt and LICENSE.txt in one
      folder; the .exe under Wine prints its version with the licence, opens
      its window and Esc gives 0.
  Web zip: the page with its script and style, tembrolis.js and .wasm, the
      three pictures, the app's manifest, icons and service worker and the
      LICENSE in one folder (the browser table,
      tests/web/web_test.py, runs the same site in Chromium).

Usage: package_test.py --deb tembrolis_V_amd64.deb --zip tembrolis-V-win32.zip
                       --web-zip tembrolis-V-web.zip
                       --bmp-tool PATH (our rgb_to_bmp, for pictures of one's own)
Ends with a line "package: N passed, N failed".
Like every user of the show driver, it runs with tools/ on PYTHONPATH
(PYTHONPATH=tools tests/package/package_test.py ... from the top of the tree).
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zipfile

import show_driver as sd
from show_driver import CheckFailure, check
from show_driver import wine

PICTURES_DIR = "usr/share/games/tembrolis"
COMMAND = "usr/games/tembrolis"
DEB_FILES = [COMMAND, "usr/lib/games/tembrolis/tembrolis",
             "usr/share/applications/tembrolis.desktop",
             "usr/share/icons/hicolor/scalable/apps/tembrolis.svg",
             "usr/share/man/man6/tembrolis.6.gz", "usr/share/doc/tembrolis/copyright",
             "usr/share/doc/tembrolis/changelog.gz"] + [
                 PICTURES_DIR + "/" + name for name in sd.PICTURES]
EXECUTABLES = (COMMAND, "usr/lib/games/tembrolis/tembrolis")
# The libraries the show links or SDL loads: the package must depend on them.
DEPENDS_ON = ("libsdl2-2.0-0", "libgl1", "libglu1-mesa")
# The project's licence, which the copyright file, the zip and --version carry.
LICENSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "LICENSE")
# The sizes of the PNG icons that menus look for.
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# A banner picture of one colour, and where the banner lies on a 640 x 480
# screen: well inside the quad, away from its glowing edge.
OWN_BANNER_RGB = (40, 60, 220)
BANNER_RECT = (250, 40, 390, 110)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)


# ------------------------------------------------------------------ the .deb


def deb_files(deb):
    """{path without the leading ./: (permissions, owner)} of the package's files."""
    listing = run(["dpkg-deb", "--contents", deb])
    check(listing.returncode == 0, "dpkg-deb --contents failed: %s" % listing.stderr)
    files = {}
    for line in listing.stdout.splitlines():
        fields = line.split()
        files[fields[-1][2:]] = (fields[0], fields[1])  # "./usr/..." -> "usr/..."
    return files


def case_deb_files(context):
    files = deb_files(context.deb)
    missing = [path for path in DEB_FILES if path not in files]
    check(not missing, "the package lacks %s" % ", ".join(missing))
    for path in EXECUTABLES:
        check(files[path][0] == "-rwxr-xr-x", "%s is %s" % (path, files[path][0]))
    others = [path for path, (_, owner) in files.items() if owner != "root/root"]
    check(not others, "not owned by root: %s" % ", ".join(others))


def case_deb_fields(context):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Depends", "Section"):
        fields[name] = run(["dpkg-deb", "--field", context.deb, name]).stdout.strip()
    check(fields["Package"] == "tembrolis", "Package: %s" % fields["Package"])
    check(fields["Architecture"] == "amd64", "Architecture: %s" % fields["Architecture"])
    check(os.path.basename(context.deb) == "tembrolis_%s_amd64.deb" % fields["Version"],
          "the file name does not carry the version %s" % fields["Version"])
    check(fields["Section"] == "games", "Section: %s" % fields["Section"])
    named = [dependency.split()[0] for alternatives in fields["Depends"].split(",")
             for dependency in alternatives.split("|")]
    missing = [library for library in DEPENDS_ON if library not in named]
    check(not missing, "Depends: %s names none of %s" % (fields["Depends"], ", ".join(missing)))


def case_lintian(context):
    result = run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0",
                  context.deb])
    for line in result.stdout.splitlines():
        print("      lintian: %s" % line)
    errors = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
    check(result.returncode == 0 and not errors,
          "lintian reports errors or warnings (exit %d): %s %s"
          % (result.returncode, errors, result.stderr.strip()))


def unpacked(context):
    """The package's files under a folder of their own, unpacked once."""
    if context.root is None:
        root = os.path.join(context.workdir, "root")
        result = run(["dpkg-deb", "--extract", context.deb, root])
        check(result.returncode == 0, "dpkg-deb --extract failed: %s" % result.stderr)
        context.root = root
    return context.root


def licence_lines():
    with open(LICENSE) as licence:
        return licence.read().splitlines()


def copyright_line():
    """The licence's copyright line: "Copyright (c) <year> <holders>"."""
    return next(line for line in licence_lines() if line.startswith("Copyright"))


def paragraphs(lines):
    """The paragraphs of a text, each as its list of words."""
    found = [[]]
    for line in lines:
        if line.strip():
            found[-1].extend(line.split())
        elif found[-1]:
            found.append([])
    return [paragraph for paragraph in found if paragraph]


def licence_terms():
    """The licence's paragraphs after its copyright line, as lists of words."""
    lines = licence_lines()
    return paragraphs(lines[lines.index(copyright_line()) + 1:])


def check_version_text(text, version, who):
    """--version in the GNU form: the version, the copyright, the licence and
    the warranty, each on a line of its own."""
    lines = text.splitlines()
    check(lines[:1] == ["tembrolis %s" % version], "%s: the first line is not 'tembrolis %s': %r"
          % (who, version, text))
    check(copyright_line() in lines, "%s names no %r: %r" % (who, copyright_line(), text))
    check(any(line.startswith("License MIT") for line in lines),
          "%s names no MIT licence: %r" % (who, text))
    check(any("NO WARRANTY" in line for line in lines), "%s disclaims no warranty: %r"
          % (who, text))


def case_deb_copyright(context):
    """The copyright file in the DEP-5 form: every file under the Expat
    licence, whose text is the project's LICENSE."""
    with open(os.path.join(unpacked(context), "usr/share/doc/tembrolis/copyright")) as file:
        stanzas = [stanza.splitlines() for stanza in file.read().split("\n\n")]
    check(stanzas[0][0].startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"),
        "the copyright file is not in the DEP-5 form: %r" % stanzas[0][0])
    all_files = [stanza for stanza in stanzas if stanza and stanza[0] == "Files: *"]
    check(len(all_files) == 1, "the copyright file has no one 'Files: *' stanza")
    holders = copyright_line().split(" ", 2)[2]  # "2026 the tembrolis developers"
    check("Copyright: %s" % holders in all_files[0] and "License: Expat" in all_files[0],
          "'Files: *' is not 'Copyright: %s' under 'License: Expat': %s" % (holders,
                                                                          all_files[0]))
    texts = [stanza for stanza in stanzas if stanza and stanza[0] == "License: Expat"]
    check(len(texts) == 1, "the copyright file has no one 'License: Expat' stanza")
    # Continuation lines start with a blank; " ." stands for an empty line.
    text = ["" if line == " ." else line[1:] for line in texts[0][1:]]
    check(paragraphs(text) == licence_terms(),
          "the Expat text of the copyright file is not the one of LICENSE")


def case_deb_appstream(context):
    """One AppStream metadata file that the validator passes without errors or
    warnings, named after its id, for the package's launcher and version."""
    root = unpacked(context)
    found = glob.glob(os.path.join(root, "usr/share/metainfo/*"))
    check(len(found) == 1, "the package holds %d files in usr/share/metainfo, expected 1"
          % len(found))
    result = run(["appstreamcli", "validate", "--no-net", found[0]])
    complaints = [line.strip() for line in result.stdout.splitlines()
                  if line.strip().startswith(("E:", "W:"))]
    check(result.returncode == 0 and not complaints, "appstreamcli validate gave %d: %s"
          % (result.returncode, result.stdout.strip() + result.stderr.strip()))
    component = ElementTree.parse(found[0]).getroot()
    check(os.path.basename(found[0]) == "%s.metainfo.xml" % component.findtext("id"),
          "%s is not named after its id %s" % (os.path.basename(found[0]),
                                               component.findtext("id")))
    launcher = component.findtext("launchable") or ""
    check(os.path.isfile(os.path.join(root, "usr/share/applications", launcher)),
          "the metadata's launcher %r is not in the package" % launcher)
    licences = (component.findtext("metadata_license"), component.findtext("project_license"))
    check(licences == ("MIT", "MIT"), "the metadata and project licences are %s" % (licences,))
    version = run(["dpkg-deb", "--field", context.deb, "Version"]).stdout.strip()
    releases = [release.get("version") for release in component.iter("release")]
    check(version in releases, "the metadata lists the releases %s, not %s" % (releases,
                                                                             version))


def png_size(path):
    """(width, height) from a PNG picture's header."""
    with open(path, "rb") as picture:
        header = picture.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR",
          "%s is not a PNG picture" % path)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def case_deb_png_icons(context):
    root = unpacked(context)
    icon = sd.desktop_entry(os.path.join(root, "usr/share/applications/tembrolis.desktop"))["Icon"]
    for size in ICON_SIZES:
        path = "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, icon)
        check(os.path.isfile(os.path.join(root, path)), "the package lacks %s" % path)
        check(png_size(os.path.join(root, path)) == (size, size), "%s is %d x %d"
              % ((path,) + png_size(os.path.join(root, path))))


def case_deb_launcher_validates(context):
    """desktop-file-validate has nothing to say, and the launcher is in the
    games menu, where a program in /usr/games belongs."""
    path = os.path.join(unpacked(context), "usr/share/applications/tembrolis.desktop")
    result = run(["desktop-file-validate", path])
    check(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
          "desktop-file-validate gave %d: %s" % (result.returncode,
                                                 (result.stdout + result.stderr).strip()))
    categories = sd.desktop_entry(path).get("Categories", "").split(";")
    check("Game" in categories, "the launcher's categories %s lack Game" % categories)


def run_show_until_escape(command, folder, check_screen=None):
    """Starts the command in the folder on a private Xvfb; when its window is
    up (and check_screen, given a screenshot, is content), Esc must end it
    with 0."""
    xvfb = sd.start_xvfb(640, 480)
    display = xvfb.display
    show = None
    try:
        show = sd.start_show(command, folder, display)
        window = sd.find_show_window(display, show)
        if check_screen is not None:
            sd.wait_until("the screen showing what it should",
                          lambda: check_screen(sd.screenshot(display)), interval=0.1)
        sd.press_until(display, window, "Escape", "the end of the show after Esc",
                       lambda: show.poll() is not None)
        code = sd.wait_exit(show)
        check(code == 0, "Esc ended the show with %s" % code)
    finally:
        sd.stop_process(show)
        sd.stop_process(xvfb)


def case_launcher_starts_show(context):
    root = unpacked(context)
    entry = sd.desktop_entry(os.path.join(root, "usr/share/applications/tembrolis.desktop"))
    check(entry.get("Exec") == "/" + COMMAND, "the launcher runs %r" % entry.get("Exec"))
    check(entry.get("Path") == "/" + PICTURES_DIR, "the launcher starts in %r"
          % entry.get("Path"))
    check(os.path.isfile(os.path.join(root, "usr/share/icons/hicolor/scalable/apps",
                                      entry.get("Icon", "") + ".svg")),
          "the launcher's icon %r is not in the package" % entry.get("Icon"))
    run_show_until_escape(root + entry["Exec"], root + entry["Path"])


def own_pictures(context, folder, names):
    for name in names:
        colour = OWN_BANNER_RGB if name == "Ombrel.bmp" else (200, 90, 0)
        sd.write_bmp(context.bmp_tool, os.path.join(folder, name), 64, 64,
                     lambda x, y, c=colour: c)


def banner_is(rgb):
    return lambda image: sd.colour_share(image, BANNER_RECT, rgb) > 0.8


def case_command_from_any_folder(context):
    """From a folder without pictures the command shows the default ones."""
    command = os.path.join(unpacked(context), COMMAND)
    empty = tempfile.mkdtemp(dir=context.workdir)
    run_show_until_escape(command, empty, lambda image: not banner_is(OWN_BANNER_RGB)(image))


def case_command_with_own_pictures(context):
    """In a folder of one's own three pictures, the command shows those."""
    command = os.path.join(unpacked(context), COMMAND)
    own = tempfile.mkdtemp(dir=context.workdir)
    own_pictures(context, own, sd.PICTURES)
    run_show_until_escape(command, own, banner_is(OWN_BANNER_RGB))


def case_command_with_one_own_picture(context):
    """A folder with only some of the pictures is used as it is: the show ends
    with 1, as for any missing picture, and names the missing one."""
    command = os.path.join(unpacked(context), COMMAND)
    own = tempfile.mkdtemp(dir=context.workdir)
    own_pictures(context, own, ["Ombrel.bmp"])
    xvfb = sd.start_xvfb(640, 480)
    display = xvfb.display
    try:
        result = subprocess.run([command], cwd=own, env=sd.display_env(display),
                                capture_output=True, timeout=sd.PATIENCE_S)
    finally:
        sd.stop_process(xvfb)
    check(result.returncode == 1, "the show ended with %d, expected 1" % result.returncode)
    check(b"zil3.bmp" in result.stderr, "the show did not name the missing zil3.bmp: %r"
          % result.stderr)


def case_command_passes_arguments(context):
    command = os.path.join(unpacked(context), COMMAND)
    result = run([command, "--version"], cwd=context.workdir)
    version = run(["dpkg-deb", "--field", context.deb, "Version"]).stdout.strip()
    check(result.returncode == 0, "tembrolis --version gave %d" % result.returncode)
    check_version_text(result.stdout, version, "tembrolis --version")


# ------------------------------------------------------------------ the .zip


def unzipped(context):
    if context.zip_folder is None:
        name = os.path.basename(context.zip)[:-len(".zip")]
        target = os.path.join(context.workdir, "zip")
        with zipfile.ZipFile(context.zip) as archive:
            names = sorted(archive.namelist())
            expected = sorted(["%s/" % name] + ["%s/%s" % (name, file) for file in
                                                ("tembrolis.exe", "README.txt",
                                                 "LICENSE.txt") + sd.PICTURES])
            check(names == expected or names == expected[1:],
                  "the zip holds %s, expected %s" % (names, expected))
            archive.extractall(target)
        context.zip_folder = os.path.join(target, name)
    return context.zip_folder


def case_zip_contents(context):
    folder = unzipped(context)
    with open(os.path.join(folder, "README.txt"), "rb") as readme:
        text = readme.read()
    check(b"\n" not in text.replace(b"\r\n", b""), "README.txt has lines not ended by CR LF")
    for needle in (b"tembrolis.exe", b"Esc") + tuple(p.encode() for p in sd.PICTURES):
        check(needle in text, "README.txt does not mention %s" % needle.decode())
    with open(os.path.join(folder, "tembrolis.exe"), "rb") as exe:
        header = exe.read(4096)
    offset = int.from_bytes(header[0x3C:0x40], "little")
    check(header[:2] == b"MZ" and header[offset:offset + 4] == b"PE\0\0",
          "tembrolis.exe is not a Windows program")
    machine = int.from_bytes(header[offset + 4:offset + 6], "little")
    check(machine == 0x14C, "tembrolis.exe is not a 32-bit x86 program (machine %#x)" % machine)


def case_zip_licence(context):
    """LICENSE.txt is the project's LICENSE, with the CR LF line ends of
    Windows' own editor."""
    with open(os.path.join(unzipped(context), "LICENSE.txt"), "rb") as licence:
        text = licence.read()
    check(b"\n" not in text.replace(b"\r\n", b""), "LICENSE.txt has lines not ended by CR LF")
    check(text.decode().splitlines() == licence_lines(), "LICENSE.txt is not the LICENSE")


# ------------------------------------------------------------------ the web .zip

WEB_FILES = ("index.html", "show_page.js", "show_page.css", "query_arguments.js", "tembrolis.js",
             "tembrolis.wasm", "LICENSE", "manifest.webmanifest", "service_worker.js", "icon.svg",
             "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png")


def case_web_zip_contents(context):
    """The site, as a static web server serves it: the page and its script, the
    program, the three pictures, the app's manifest, icons and service worker,
    the LICENSE; nothing else."""
    name = os.path.basename(context.web_zip)[:-len(".zip")]
    target = os.path.join(context.workdir, "web")
    with zipfile.ZipFile(context.web_zip) as archive:
        names = sorted(archive.namelist())
        expected = sorted(["%s/" % name] + ["%s/%s" % (name, file)
                                            for file in WEB_FILES + sd.PICTURES])
        check(names == expected or names == expected[1:],
              "the web zip holds %s, expected %s" % (names, expected))
        archive.extractall(target)
    folder = os.path.join(target, name)
    with open(os.path.join(folder, "tembrolis.wasm"), "rb") as wasm:
        check(wasm.read(4) == b"\0asm", "tembrolis.wasm is not WebAssembly")
    with open(os.path.join(folder, "index.html")) as page:
        html = page.read()
    check('<canvas id="canvas"' in html and "show_page.js" in html,
          "index.html holds no canvas or does not load the show")
    with open(os.path.join(folder, "show_page.js")) as script:
        check("tembrolis.js" in script.read(), "show_page.js does not load tembrolis.js")
    with open(os.path.join(folder, "LICENSE")) as licence:
        check(licence.read().splitlines() == licence_lines(), "LICENSE is not the LICENSE")


def wine_env(context):
    env = dict(os.environ)
    env["WINEPREFIX"] = context.wine_prefix
    return env


def case_zip_version_under_wine(context):
    folder = unzipped(context)
    env = {k: v for k, v in wine_env(context).items() if k != "DISPLAY"}
    result = run([wine.WINE_RUN, "tembrolis.exe", "--version"], cwd=folder, env=env)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    version = os.path.basename(context.zip)[len("tembrolis-"):-len("-win32.zip")]
    check(result.returncode == 0, "tembrolis.exe --version gave %d" % result.returncode)
    check_version_text(result.stdout, version, "tembrolis.exe --version")


def case_zip_runs_under_wine(context):
    """The unpacked .exe, started in its folder: a fullscreen window that
    draws the banner, and Esc gives 0."""
    folder = unzipped(context)
    screen = wine.Screen(640, 480, 24, wine_env(context), context.workdir)
    try:
        wine.fullscreen_draws(screen, os.path.join(folder, "tembrolis.exe"), folder,
                              os.path.join(context.workdir, "wine.log"))
    finally:
        screen.close()


CASES = [
    ("deb: the expected files, the command and program executable", case_deb_files),
    ("deb: package fields; Depends names SDL2, GL and GLU", case_deb_fields),
    ("deb: lintian reports no errors or warnings", case_lintian),
    ("deb: the copyright file: DEP-5, all under Expat, LICENSE's text", case_deb_copyright),
    ("deb: AppStream metadata validates, for the launcher and version", case_deb_appstream),
    ("deb: PNG icons of 16 to 256 pixels in hicolor", case_deb_png_icons),
    ("deb: desktop-file-validate is silent; the launcher is a Game", case_deb_launcher_validates),
    ("deb: the launcher starts the show in its folder; Esc gives 0", case_launcher_starts_show),
    ("deb: the command from a folder without pictures; Esc gives 0",
     case_command_from_any_folder),
    ("deb: the command in a folder of own pictures shows them", case_command_with_own_pictures),
    ("deb: the command in a folder of some own pictures ends with 1",
     case_command_with_one_own_picture),
    ("deb: the command passes --version on; it names the licence",
     case_command_passes_arguments),
    ("zip: the .exe (32-bit), the pictures and a CR LF README.txt", case_zip_contents),
    ("zip: LICENSE.txt is the LICENSE, with CR LF", case_zip_licence),
    ("zip: the .exe prints its version and licence under Wine", case_zip_version_under_wine),
    ("zip: the .exe under Wine opens its window; Esc gives 0", case_zip_runs_under_wine),
    ("web zip: the page, the program, the pictures and the LICENSE", case_web_zip_contents),
]


class Context:
    def __init__(self, deb, zip_path, web_zip, bmp_tool, workdir, wine_prefix):
        self.deb = deb
        self.web_zip = web_zip
        self.bmp_tool = bmp_tool
        self.zip = zip_path
        self.workdir = workdir
        self.wine_prefix = wine_prefix
        self.root = None
        self.zip_folder = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--deb", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--web-zip", required=True)
    parser.add_argument("--bmp-tool", required=True, help="our rgb_to_bmp")
    parser.add_argument("--wine-prefix", default=wine.DEFAULT_PREFIX,
                        help="the Wine prefix (made on first use)")
    args = parser.parse_args()
    os.environ.setdefault("LP_NUM_THREADS", "2")
    workdir = tempfile.mkdtemp(prefix="tembrolis-package-")
    context = Context(os.path.abspath(args.deb), os.path.abspath(args.zip),
                      os.path.abspath(args.web_zip), os.path.abspath(args.bmp_tool), workdir,
                      os.path.abspath(args.wine_prefix))
    failed = 0
    print("Packages: %s, %s, %s" % (args.deb, args.zip, args.web_zip))
    for name, case in CASES:
        started = time.monotonic()
        try:
            case(context)
            outcome = "pass"
        except (CheckFailure, sd.DriverError, subprocess.TimeoutExpired) as failure:
            outcome = "FAIL: %s" % failure
            failed += 1
        print("  %-66s %5.1f s  %s" % (name, time.monotonic() - started, outcome))
    if failed:
        print("kept: %s" % workdir)
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    print("package: %d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
