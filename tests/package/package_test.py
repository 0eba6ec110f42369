#!/usr/bin/env python3
"""Checks the three packages that scripts/package.sh makes, as a user gets them.

  Debian package: exactly its files and its control fields (dpkg-deb), for
      the machine's architecture; lintian on the .changes without errors or
      warnings; the -dbgsym package holds the program's debug information;
      dpkg-buildpackage in a fresh clone builds the same package; installed
      with dpkg, the show runs, and purged nothing is left; unpacked, the
      AppStream metadata validates, the PNG icons have their sizes, the
      launcher validates, the copyright file carries the licence, the
      launcher's command in the launcher's folder and the command from a
      terminal start the show on Xvfb, Esc ends it with 0; the command uses
      the pictures of the folder it starts in when there are any; --version
      names the copyright and the licence.
  Windows zip: the .exe, the three pictures, README.txt and LICENSE.txt in one
      folder; the .exe under Wine prints its version with the licence, opens
      its window and Esc gives 0.
  Web zip: the page with its script and style, tembrolis.js and .wasm, the
      three pictures, the app's manifest, icons and service worker and the
      LICENSE in one folder (the browser table,
      tests/web/web_test.py, runs the same site in Chromium).

Usage: package_test.py --deb tembrolis_V_ARCH.deb --changes tembrolis_V_ARCH.changes
                       --zip tembrolis-V-win32.zip --web-zip tembrolis-V-web.zip
                       --bmp-tool PATH (our rgb_to_bmp, for pictures of one's own)
Ends with a line "package: N passed, N failed".
Like every user of the show driver, it runs with tools/ on PYTHONPATH
(PYTHONPATH=tools tests/package/package_test.py ... from the top of the tree).
"""

import argparse
import glob
import os
import shutil
import signal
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
PROGRAM = "usr/lib/games/tembrolis/tembrolis"
# The sizes of the PNG icons that menus look for.
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# The xscreensaver saver and its settings description.
SAVER = "usr/libexec/xscreensaver/tembrolis"
SAVER_CONFIG = "usr/share/xscreensaver/config/tembrolis.xml"
# Every file of the package: the package holds these and nothing else.
DEB_FILES = sorted([COMMAND, PROGRAM, "usr/share/applications/tembrolis.desktop",
                    "usr/share/icons/hicolor/scalable/apps/tembrolis.svg",
                    "usr/share/man/man6/tembrolis.6.gz", "usr/share/doc/tembrolis/copyright",
                    "usr/share/doc/tembrolis/changelog.gz",
                    "usr/share/metainfo/invalid.tembrolis.tembrolis.metainfo.xml"] +
                   [PICTURES_DIR + "/" + name for name in sd.PICTURES] +
                   ["usr/share/icons/hicolor/%dx%d/apps/tembrolis.png" % (size, size)
                    for size in ICON_SIZES] + [SAVER, SAVER_CONFIG])
EXECUTABLES = (COMMAND, PROGRAM, SAVER)
# The fields of the package's control file, no more and no fewer.
DEB_FIELDS = ("Package", "Version", "Architecture", "Maintainer", "Installed-Size", "Depends",
              "Section", "Priority", "Description")
MAINTAINER = "The tembrolis developers <maintainers@tembrolis.invalid>"
# The top of the source tree, which the fresh clone is made of.
TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The elements and attributes of the settings descriptions xscreensaver's
# packaged savers carry (those its dialog reads), each with the attributes it
# may have there.
SAVER_CONFIG_FORM = {
    "screensaver": {"name", "_label", "gl"},
    "command": {"arg"},
    "select": {"id"},
    "option": {"id", "_label", "arg-set"},
    "number": {"id", "type", "arg", "_label", "_low-label", "_high-label", "low", "high",
               "default", "convert"},
    "_description": set(),
}
# The libraries the show links or SDL loads: the package must depend on them.
DEPENDS_ON = ("libsdl2-2.0-0", "libgl1", "libglu1-mesa")
# The project's licence, which the copyright file, the zip and --version carry.
LICENSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "LICENSE")
# A banner picture of one colour, and where the banner lies on a 640 x 480
# screen: well inside the quad, away from its glowing edge.
OWN_BANNER_RGB = (40, 60, 220)
BANNER_RECT = (250, 40, 390, 110)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)


# ------------------------------------------------------------------ the .deb


def deb_files(deb):
    """{path without the leading ./: (permissions, owner)} of the package's
    files and folders."""
    listing = run(["dpkg-deb", "--contents", deb])
    check(listing.returncode == 0, "dpkg-deb --contents failed: %s" % listing.stderr)
    files = {}
    for line in listing.stdout.splitlines():
        fields = line.split()
        if fields[-2] == "->":  # a symbolic link: "./path -> target"
            fields = fields[:-2]
        files[fields[-1][2:].rstrip("/")] = (fields[0], fields[1])  # "./usr/..." -> "usr/..."
    return files


def regular_files(files):
    return sorted(path for path, (mode, _) in files.items() if not mode.startswith("d"))


def host_architecture():
    return run(["dpkg", "--print-architecture"]).stdout.strip()


def case_deb_files(context):
    """Exactly the files of the package, the command and the program
    executable, the rest readable by all, everything root's."""
    files = deb_files(context.deb)
    found = regular_files(files)
    check(found == DEB_FILES, "the package holds %s more and lacks %s"
          % (sorted(set(found) - set(DEB_FILES)), sorted(set(DEB_FILES) - set(found))))
    for path in found:
        expected = "-rwxr-xr-x" if path in EXECUTABLES else "-rw-r--r--"
        check(files[path][0] == expected, "%s is %s" % (path, files[path][0]))
    others = [path for path, (_, owner) in files.items() if owner != "root/root"]
    check(not others, "not owned by root: %s" % ", ".join(others))


def control_fields(deb):
    """{name: value} of a package's control file."""
    result = run(["dpkg-deb", "--field", deb])
    check(result.returncode == 0, "dpkg-deb --field failed: %s" % result.stderr)
    fields = {}
    for line in result.stdout.splitlines():
        if line[:1] not in (" ", "\t"):
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


def case_deb_fields(context):
    fields = control_fields(context.deb)
    check(sorted(fields) == sorted(DEB_FIELDS), "the control fields are %s, expected %s"
          % (sorted(fields), sorted(DEB_FIELDS)))
    check(fields["Package"] == "tembrolis", "Package: %s" % fields["Package"])
    check(fields["Architecture"] == host_architecture(),
          "Architecture: %s on %s" % (fields["Architecture"], host_architecture()))
    check(os.path.basename(context.deb) == "tembrolis_%s_%s.deb" % (fields["Version"],
                                                                   host_architecture()),
          "the file name does not carry the version %s" % fields["Version"])
    check(fields["Section"] == "games" and fields["Priority"] == "optional",
          "Section: %s, Priority: %s" % (fields["Section"], fields["Priority"]))
    check(fields["Maintainer"] == MAINTAINER, "Maintainer: %s" % fields["Maintainer"])
    named = [dependency.split()[0] for alternatives in fields["Depends"].split(",")
             for dependency in alternatives.split("|")]
    missing = [library for library in DEPENDS_ON if library not in named]
    check(not missing, "Depends: %s names none of %s" % (fields["Depends"], ", ".join(missing)))


def case_deb_saver_config(context):
    """The settings description is well-formed (xmllint), in the form of the
    packaged savers' own files, and names the saver and its options."""
    path = os.path.join(unpacked(context), SAVER_CONFIG)
    result = run(["xmllint", "--noout", path])
    check(result.returncode == 0 and not result.stderr,
          "xmllint: %s" % result.stderr.strip())
    root = ElementTree.parse(path).getroot()
    check(root.tag == "screensaver" and root.get("name") == "tembrolis"
          and root.get("gl") == "yes",
          "the root element is <%s %s>" % (root.tag, root.attrib))
    for element in root.iter():
        check(element.tag in SAVER_CONFIG_FORM, "an element <%s> no saver's file has"
              % element.tag)
        extra = set(element.attrib) - SAVER_CONFIG_FORM[element.tag]
        check(not extra, "<%s> has the attributes %s" % (element.tag, sorted(extra)))
    command = root.find("command")
    check(command is not None and command.get("arg") == "--root", "no <command arg=\"--root\">")
    arguments = " ".join(option.get("arg-set", "") for option in root.iter("option"))
    arguments += " " + " ".join(number.get("arg", "") for number in root.iter("number"))
    for option in ("--cube", "--switch-every", "--fps"):
        check(option in arguments, "the settings pass no %s" % option)


def case_deb_saver_runs(context):
    """The saver command draws into the root window beside the default
    pictures, from any folder, and SIGTERM ends it with 0."""
    root = unpacked(context)
    xvfb = sd.start_xvfb(640, 480)
    show = None
    try:
        show = sd.start_show(os.path.join(root, SAVER), context.workdir, xvfb.display,
                             arguments=["--root"])
        sd.wait_until("the banner on the root window", lambda: sd.region_stats(
            sd.screenshot(xvfb.display), *BANNER_RECT)[0] > 25, interval=0.2)
        show.send_signal(signal.SIGTERM)
        code = sd.wait_exit(show)
        check(code == 0, "the saver ended with %s after SIGTERM" % code)
    finally:
        sd.stop_process(show)
        sd.stop_process(xvfb)


def case_lintian(context):
    """On the .changes: the source package, the package and its -dbgsym."""
    result = run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0",
                  context.changes])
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


# The launcher's actions, which menus offer beside its main entry.
LAUNCHER_ACTIONS = {"window": ("In a window", "--window"),
                    "desktop": ("On the whole desktop", "--desktop")}


def case_deb_launcher_validates(context):
    """desktop-file-validate has nothing to say, the launcher is in the games
    menu, where a program in /usr/games belongs, and offers its two actions.
    Its errors and warnings are the Desktop Entry rules; its hints are advice
    that grows with its versions, so they are left out."""
    path = os.path.join(unpacked(context), "usr/share/applications/tembrolis.desktop")
    result = run(["desktop-file-validate", "--no-hints", path])
    check(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
          "desktop-file-validate gave %d: %s" % (result.returncode,
                                                 (result.stdout + result.stderr).strip()))
    categories = sd.desktop_entry(path).get("Categories", "").split(";")
    check("Game" in categories, "the launcher's categories %s lack Game" % categories)
    groups = sd.desktop_groups(path)
    command = groups["Desktop Entry"].get("Exec")
    for action, (name, option) in LAUNCHER_ACTIONS.items():
        group = groups.get("Desktop Action " + action, {})
        check(action in groups["Desktop Entry"].get("Actions", "").split(";")
              and group.get("Name") == name and group.get("Exec") == "%s %s" % (command, option),
              "the launcher has no action %r, %r, that runs %s %s: %s"
              % (action, name, command, option, group))


def run_show_until_escape(command, folder, check_screen=None, arguments=()):
    """Starts the command in the folder on a private Xvfb; when its window is
    up (and check_screen, given a screenshot, is content), Esc must end it
    with 0."""
    xvfb = sd.start_xvfb(640, 480)
    display = xvfb.display
    show = None
    try:
        show = sd.start_show(command, folder, display, arguments=arguments)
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


def dbgsym_deb(context):
    folder, name = os.path.split(context.deb)
    return os.path.join(folder, name.replace("tembrolis_", "tembrolis-dbgsym_", 1))


def build_id(path):
    """The GNU build id of an ELF file, in hex, from readelf's notes."""
    notes = run(["readelf", "--notes", path])
    for line in notes.stdout.splitlines():
        if "Build ID:" in line:
            return line.split("Build ID:")[1].strip()
    raise CheckFailure("%s carries no build id" % path)


def elf_sections(path):
    result = run(["readelf", "--wide", "--section-headers", path])
    check(result.returncode == 0, "readelf cannot read %s: %s" % (path, result.stderr))
    return [line.split("]", 1)[1].split()[0] for line in result.stdout.splitlines()
            if line.strip().startswith("[") and "]" in line and line.split("]", 1)[1].split()]


def case_dbgsym(context):
    """The -dbgsym package holds the debug information of the packaged
    program, found by its build id; the program itself is stripped."""
    dbgsym = dbgsym_deb(context)
    check(os.path.isfile(dbgsym), "no %s beside the package" % os.path.basename(dbgsym))
    fields = control_fields(dbgsym)
    version = control_fields(context.deb)["Version"]
    check(fields.get("Depends") == "tembrolis (= %s)" % version,
          "the -dbgsym package depends on %r" % fields.get("Depends"))
    program = os.path.join(unpacked(context), PROGRAM)
    identity = build_id(program)
    check(".debug_info" not in elf_sections(program), "the packaged program is not stripped")
    root = os.path.join(context.workdir, "dbgsym")
    result = run(["dpkg-deb", "--extract", dbgsym, root])
    check(result.returncode == 0, "dpkg-deb --extract failed: %s" % result.stderr)
    debug = os.path.join(root, "usr/lib/debug/.build-id", identity[:2], identity[2:] + ".debug")
    check(os.path.isfile(debug), "the -dbgsym package has no %s" % debug[len(root):])
    check(build_id(debug) == identity, "the debug file is of another build")
    sections = elf_sections(debug)
    check(".debug_info" in sections and ".symtab" in sections,
          "the debug file lacks .debug_info or .symtab: %s" % sections)


def case_fresh_clone_builds(context):
    """What a Debian developer does on any machine: a fresh clone, and
    dpkg-buildpackage -us -uc -b in it builds the package and its -dbgsym for
    the machine's architecture, with the same files as the package checked
    here."""
    parent = os.path.join(context.workdir, "clone")
    os.makedirs(parent)
    tree = os.path.join(parent, "tembrolis")
    result = run(["git", "clone", "--quiet", "--no-hardlinks", TREE, tree])
    check(result.returncode == 0, "git clone failed: %s" % result.stderr)
    env = dict(os.environ, DEB_BUILD_OPTIONS="parallel=%d" % min(os.cpu_count() or 1, 6))
    result = run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=tree, env=env)
    check(result.returncode == 0, "dpkg-buildpackage gave %d: %s"
          % (result.returncode, (result.stdout + result.stderr)[-2000:]))
    version = control_fields(context.deb)["Version"]
    built = sorted(os.listdir(parent))
    for name in ("tembrolis_%s_%s.deb", "tembrolis-dbgsym_%s_%s.deb"):
        name = name % (version, host_architecture())
        check(name in built, "dpkg-buildpackage made %s, not %s" % (built, name))
    deb = os.path.join(parent, "tembrolis_%s_%s.deb" % (version, host_architecture()))
    check(regular_files(deb_files(deb)) == regular_files(deb_files(context.deb)),
          "the clone's package holds other files than %s" % os.path.basename(context.deb))


def case_install_run_remove(context):
    """Installed with dpkg, the command starts the show in a window on Xvfb,
    Esc gives 0; purged, nothing of the package is left."""
    status = run(["dpkg-query", "-W", "-f", "${Status}", "tembrolis"])
    check("installed" not in status.stdout.split(),
          "tembrolis is installed on this machine already; remove it to run this check")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    result = run(sudo + ["dpkg", "--install", context.deb])
    try:
        check(result.returncode == 0, "dpkg --install gave %d: %s"
              % (result.returncode, result.stderr))
        run_show_until_escape("/" + COMMAND, context.workdir, arguments=["--window"])
    finally:
        result = run(sudo + ["dpkg", "--purge", "tembrolis"])
    check(result.returncode == 0, "dpkg --purge gave %d: %s" % (result.returncode, result.stderr))
    # The package's own files and folders; the shared folders stay.
    left = [path for path in deb_files(context.deb)
            if "tembrolis" in path and os.path.lexists("/" + path)]
    check(not left, "left after the purge: %s" % left)
    status = run(["dpkg-query", "-W", "-f", "${Status}", "tembrolis"])
    check(status.stdout.split()[-1:] in ([], ["not-installed"]),
          "dpkg still knows the package: %s" % status.stdout)


# ------------------------------------------------------------------ the .zip


def unzipped(context):
    if context.zip_folder is None:
        name = os.path.basename(context.zip)[:-len(".zip")]
        target = os.path.join(context.workdir, "zip")
        with zipfile.ZipFile(context.zip) as archive:
            names = sorted(archive.namelist())
            expected = sorted(["%s/" % name] + ["%s/%s" % (name, file) for file in
                                                ("tembrolis.exe", "tembrolis.scr", "README.txt",
                                                 "LICENSE.txt") + sd.PICTURES])
            check(names == expected or names == expected[1:],
                  "the zip holds %s, expected %s" % (names, expected))
            archive.extractall(target)
        context.zip_folder = os.path.join(target, name)
    return context.zip_folder


def exe_bytes(folder):
    with open(os.path.join(folder, "tembrolis.exe"), "rb") as exe:
        return exe.read()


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
    with open(os.path.join(folder, "tembrolis.scr"), "rb") as saver:
        check(saver.read() == exe_bytes(folder), "tembrolis.scr is not the same program")


def case_zip_licence(context):
    """LICENSE.txt is the project's LICENSE, with the CR LF line ends of
    Windows' own editor."""
    with open(os.path.join(unzipped(context), "LICENSE.txt"), "rb") as licence:
        text = licence.read()
    check(b"\n" not in text.replace(b"\r\n", b""), "LICENSE.txt has lines not ended by CR LF")
    check(text.decode().splitlines() == licence_lines(), "LICENSE.txt is not the LICENSE")


# The icon's 32-bit sizes in the .exe, each the launcher's SVG drawn at that
# size; beside them one size again in the classic 16 colours, each pixel the
# palette colour nearest to the drawing's (and transparent where it is).
EXE_ICON_SIZES = (16, 24, 32, 48, 64, 256)
EXE_CLASSIC_ICON_SIZE = 32
CLASSIC_PALETTE = ((0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128),
                   (128, 0, 128), (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0),
                   (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
                   (255, 255, 255))
SVG = os.path.join(TREE, "packaging", "tembrolis.svg")


def version_strings(blob):
    """{name: value} of the String entries of a version resource (the
    VS_VERSIONINFO tree that wrestool gives): each entry is its length, its
    value's length in characters, its type (1, text), its name, then its
    value, in UTF-16 with 0 ends, each part starting on 4 bytes."""
    strings = {}

    def entries(at, end):
        while at + 6 <= end:
            length, value_length, kind = (int.from_bytes(blob[at + i:at + i + 2], "little")
                                          for i in (0, 2, 4))
            if length < 6:
                return
            name_end = at + 6
            while blob[name_end:name_end + 2] != b"\0\0":
                name_end += 2
            name = blob[at + 6:name_end].decode("utf-16-le")
            value_at = name_end + 2
            value_at += (-value_at) % 4
            if name in ("StringFileInfo", "VarFileInfo") or len(name) == 8 and kind == 1 \
                    and value_length == 0:
                entries(value_at, at + length)  # a block of blocks
            elif kind == 1:
                text = blob[value_at:value_at + value_length * 2].decode("utf-16-le")
                strings[name] = text.rstrip("\0")
            at += length + (-length) % 4

    # The root: VS_VERSION_INFO, its fixed part, then its children.
    length, fixed_length = (int.from_bytes(blob[i:i + 2], "little") for i in (0, 2))
    name_end = 6 + len("VS_VERSION_INFO\0") * 2
    fixed_at = name_end + (-name_end) % 4
    check(int.from_bytes(blob[fixed_at:fixed_at + 4], "little") == 0xFEEF04BD,
          "the version resource has no fixed part")
    children = fixed_at + fixed_length
    entries(children + (-children) % 4, length)
    return strings, blob[fixed_at:fixed_at + fixed_length]


def rgba_pixels(png):
    """The picture's pixels as (red, green, blue, alpha), top row first."""
    raw = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True,
                         timeout=300)
    check(raw.returncode == 0, "convert cannot read %s" % png)
    data = raw.stdout
    return [tuple(data[at:at + 4]) for at in range(0, len(data), 4)]


def nearest_classic_colours(rgb):
    """The palette colours nearest to `rgb` (all of them, when equally near)."""
    distances = [sum((a - b) ** 2 for a, b in zip(rgb, entry)) for entry in CLASSIC_PALETTE]
    return {entry for entry, distance in zip(CLASSIC_PALETTE, distances)
            if distance == min(distances)}


def check_classic_icon(ours, drawn):
    """Each pixel of the 16-colour icon against the SVG drawn at its size:
    transparent where the drawing is, opaque where the drawing is, and there
    the palette colour nearest to the drawing's; the drawing's half-covered
    edge may be either."""
    mine, theirs = rgba_pixels(ours), rgba_pixels(drawn)
    check(len(mine) == len(theirs) == EXE_CLASSIC_ICON_SIZE ** 2,
          "the 16-colour icon has %d pixels, the drawing %d" % (len(mine), len(theirs)))
    wrong = []
    for at, (pixel, drawing) in enumerate(zip(mine, theirs)):
        if pixel[3] == 0:
            good = drawing[3] < 255
        else:
            good = pixel[3] == 255 and drawing[3] > 0 and \
                pixel[:3] in nearest_classic_colours(drawing[:3])
        if not good:
            wrong.append((at % EXE_CLASSIC_ICON_SIZE, at // EXE_CLASSIC_ICON_SIZE, pixel,
                          drawing))
    check(not wrong, "%d pixels of the 16-colour icon are not the nearest palette colour to the "
          "drawing's (x, y, ours, drawing's): %s" % (len(wrong), wrong[:5]))


def check_exe_resources(exe, version, workdir):
    """The .exe's icon group holds the six 32-bit sizes, each the launcher's
    SVG drawn at that size (rsvg-convert), and a 32 x 32 image of 4 bits with
    a palette of 16, the same drawing in the classic 16 colours; its version
    resource names the product, the version, the copyright and the licence;
    read with wrestool."""
    icon = os.path.join(workdir, "exe-icon.ico")
    with open(icon, "wb") as out:
        result = subprocess.run(["wrestool", "--extract", "--type=14", exe], stdout=out,
                                stderr=subprocess.PIPE, timeout=300)
    check(result.returncode == 0 and os.path.getsize(icon) > 0,
          "wrestool finds no icon group in %s" % exe)
    listing = run(["icotool", "--list", icon]).stdout
    # {(size, bits, palette): index} of the images
    images = {tuple(int(line.split("--%s=" % field)[1].split()[0])
                    for field in ("width", "bit-depth", "palette-size")):
              int(line.split("--index=")[1].split()[0])
              for line in listing.splitlines() if "--width=" in line}
    expected = sorted([(size, 32, 0) for size in EXE_ICON_SIZES] +
                      [(EXE_CLASSIC_ICON_SIZE, 4, 16)])
    listed = sum("--width=" in line for line in listing.splitlines())
    check(sorted(images) == expected and listed == len(expected),
          "the icon's images (size, bits, palette) are %s, expected %s"
          % (sorted(images), expected))
    for size, bits, palette in expected:
        ours = os.path.join(workdir, "exe-icon-%d-%d.png" % (size, bits))
        drawn = os.path.join(workdir, "svg-%d.png" % size)
        taken = run(["icotool", "--extract", "--index=%d" % images[size, bits, palette],
                     "--output=" + ours, icon])
        check(taken.returncode == 0 and os.path.isfile(ours),
              "icotool cannot take the %d icon of %d bits out: %s" % (size, bits, taken.stderr))
        run(["rsvg-convert", "--width", str(size), "--height", str(size), "--output", drawn,
             SVG])
        if bits == 4:
            check_classic_icon(ours, drawn)
            continue
        differing = run(["compare", "-metric", "AE",
                         ours, drawn, "null:"])
        check(differing.stderr.strip() == "0", "the %d icon is not the SVG drawn at %d: %s "
              "pixels differ" % (size, size, differing.stderr.strip()))
    blob = subprocess.run(["wrestool", "--extract", "--raw", "--type=16", exe],
                          capture_output=True, timeout=300).stdout
    check(blob, "wrestool finds no version resource in %s" % exe)
    strings, fixed = version_strings(blob)
    major, minor = (int(part) for part in version.split(".")[:2])
    check(int.from_bytes(fixed[8:12], "little") == (major << 16 | minor),
          "the fixed file version is not %s" % version)
    expected = {"ProductName": "Tembrolis", "ProductVersion": version, "FileVersion": version,
                "LegalCopyright": copyright_line()}
    wrong = {name: strings.get(name) for name, value in expected.items()
             if strings.get(name) != value}
    check(not wrong, "the version strings %s, expected %s" % (wrong, expected))
    check("MIT" in strings.get("Comments", ""), "no licence in %s" % strings)
    check(strings.get("FileDescription"), "no description in %s" % strings)


def case_zip_exe_resources(context):
    version = os.path.basename(context.zip)[len("tembrolis-"):-len("-win32.zip")]
    check_exe_resources(os.path.join(unzipped(context), "tembrolis.exe"), version,
                        context.workdir)


# ------------------------------------------------------------------ the installer

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tembrolis"
START_MENU_ENTRY = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tembrolis.lnk"
INSTALLED_FILES = ("tembrolis.exe", "README.txt", "LICENSE.txt", "uninstall.exe") + sd.PICTURES


class WinePrefix:
    """A Wine prefix of its own for the installer, so that nothing it does
    stays in the one the other checks share."""

    def __init__(self, workdir):
        self.env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.env["WINEPREFIX"] = os.path.join(workdir, "wine-installer")
        self.env["WINEDEBUG"] = "-all"

    def run(self, *command):
        return run([wine.WINE_RUN] + list(command), env=self.env)

    def wait(self):
        """Until every program in the prefix has ended (an uninstaller goes
        on in a copy of itself after its start returns)."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)

    def unix_path(self, path):
        return run(["winepath", "-u", path], env=self.env).stdout.strip()

    def uninstall_entry(self):
        """{value: data} of the installer's uninstall key (in the 32-bit view
        of the registry, where a 32-bit installer writes), or None."""
        result = self.run("reg", "query", UNINSTALL_KEY, "/reg:32")
        if result.returncode != 0:
            return None
        entry = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                entry[parts[0]] = parts[2]
        return entry


def installer_version(context):
    return os.path.basename(context.installer)[len("tembrolis-"):-len("-setup.exe")]


def case_installer(context):
    """The installer with /S: the files in Program Files, the Start-menu entry
    and the uninstall entry with its version; the installed program runs in a
    window and Esc gives 0; the uninstaller with /S takes all of it away."""
    prefix = WinePrefix(context.workdir)
    result = prefix.run(context.installer, "/S")
    prefix.wait()
    check(result.returncode == 0, "the installer gave %d: %s" % (result.returncode,
                                                                 result.stderr[-500:]))
    entry = prefix.uninstall_entry()
    check(entry is not None, "no uninstall entry %s" % UNINSTALL_KEY)
    version = installer_version(context)
    for name, value in (("DisplayName", "Tembrolis"), ("DisplayVersion", version)):
        check(entry.get(name) == value, "%s is %r, expected %r" % (name, entry.get(name), value))
    location = entry.get("InstallLocation", "")
    check(location.lower().startswith(("c:\\program files\\", "c:\\program files (x86)\\")),
          "installed in %r, not in Program Files" % location)
    uninstaller = location + "\\uninstall.exe"
    check(entry.get("UninstallString", "").strip('"') == uninstaller,
          "UninstallString is %r" % entry.get("UninstallString"))
    folder = prefix.unix_path(location)
    found = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    check(found == sorted(INSTALLED_FILES), "the program's folder holds %s, expected %s"
          % (found, sorted(INSTALLED_FILES)))
    shortcut = prefix.unix_path(START_MENU_ENTRY)
    check(os.path.isfile(shortcut), "no Start-menu entry %s" % START_MENU_ENTRY)
    with open(shortcut, "rb") as link:
        target = (location + "\\tembrolis.exe").lower()
        text = link.read().lower()
        check(target.encode("utf-16-le") in text or target.encode() in text,
              "the Start-menu entry does not start %s" % target)
    check_exe_resources(os.path.join(folder, "tembrolis.exe"), version, context.workdir)

    screen = wine.Screen(1024, 768, 24, prefix.env, context.workdir)
    program = wine.Program(screen, os.path.join(folder, "tembrolis.exe"), folder,
                           os.path.join(context.workdir, "installed.log"), ["--window"])
    try:
        window = screen.window(sd.TITLE, program)
        wine.wait_for_frames(screen, program, *screen.geometry(window))
        screen.quit(window, program)
        code = program.exit_code()
        check(code == 0, "Esc ended the installed program with %d" % code)
    finally:
        program.stop()
        screen.close()

    result = prefix.run(prefix.unix_path(uninstaller), "/S")
    prefix.wait()
    check(result.returncode == 0, "the uninstaller gave %d" % result.returncode)
    check(not os.path.exists(folder), "left after uninstalling: %s"
          % (os.listdir(folder) if os.path.isdir(folder) else folder))
    check(not os.path.exists(shortcut), "the Start-menu entry is left")
    check(prefix.uninstall_entry() is None, "the uninstall entry is left")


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
    ("deb: lintian on the .changes reports no errors or warnings", case_lintian),
    ("deb: -dbgsym holds the program's debug info, by its build id", case_dbgsym),
    ("deb: dpkg-buildpackage -b in a fresh clone builds the same", case_fresh_clone_builds),
    ("deb: installed, --window starts the show, Esc; purged, all gone",
     case_install_run_remove),
    ("deb: the copyright file: DEP-5, all under Expat, LICENSE's text", case_deb_copyright),
    ("deb: AppStream metadata validates, for the launcher and version", case_deb_appstream),
    ("deb: PNG icons of 16 to 256 pixels in hicolor", case_deb_png_icons),
    ("deb: desktop-file-validate is silent; a Game with two actions",
     case_deb_launcher_validates),
    ("deb: the launcher starts the show in its folder; Esc gives 0", case_launcher_starts_show),
    ("deb: the command from a folder without pictures; Esc gives 0",
     case_command_from_any_folder),
    ("deb: the command in a folder of own pictures shows them", case_command_with_own_pictures),
    ("deb: the command in a folder of some own pictures ends with 1",
     case_command_with_one_own_picture),
    ("deb: the command passes --version on; it names the licence",
     case_command_passes_arguments),
    ("deb: the xscreensaver settings are well-formed and in the savers' form",
     case_deb_saver_config),
    ("deb: the saver draws into the root window and SIGTERM gives 0", case_deb_saver_runs),
    ("zip: the .exe (32-bit) and the .scr, the pictures and a CR LF README.txt",
     case_zip_contents),
    ("zip: LICENSE.txt is the LICENSE, with CR LF", case_zip_licence),
    ("zip: the .exe prints its version and licence under Wine", case_zip_version_under_wine),
    ("zip: the .exe under Wine opens its window; Esc gives 0", case_zip_runs_under_wine),
    ("zip: the .exe's icon is the SVG at 16 to 256 and in 16 colours; its version",
     case_zip_exe_resources),
    ("setup: /S installs, the program runs, /S uninstalls all", case_installer),
    ("web zip: the page, the program, the pictures and the LICENSE", case_web_zip_contents),
]


class Context:
    def __init__(self, deb, changes, zip_path, installer, web_zip, bmp_tool, workdir,
                 wine_prefix):
        self.deb = deb
        self.installer = installer
        self.changes = changes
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
    parser.add_argument("--changes", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--web-zip", required=True)
    parser.add_argument("--bmp-tool", required=True, help="our rgb_to_bmp")
    parser.add_argument("-k", dest="pick", default="",
                        help="run only the cases whose name holds this text")
    parser.add_argument("--wine-prefix", default=wine.DEFAULT_PREFIX,
                        help="the Wine prefix (made on first use)")
    args = parser.parse_args()
    os.environ.setdefault("LP_NUM_THREADS", "2")
    workdir = tempfile.mkdtemp(prefix="tembrolis-package-")
    context = Context(os.path.abspath(args.deb), os.path.abspath(args.changes),
                      os.path.abspath(args.zip), os.path.abspath(args.installer),
                      os.path.abspath(args.web_zip), os.path.abspath(args.bmp_tool), workdir,
                      os.path.abspath(args.wine_prefix))
    failed = 0
    print("Packages: %s, %s, %s" % (args.deb, args.zip, args.web_zip))
    cases = [(name, case) for name, case in CASES if args.pick in name]
    for name, case in cases:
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
    print("package: %d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
