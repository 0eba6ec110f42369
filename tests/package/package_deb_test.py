"""The package checks, the Debian package: exactly its files and its control
fields (dpkg-deb), for the machine's architecture; lintian on the .changes
without errors or warnings; the -dbgsym package holds the program's debug
information; dpkg-buildpackage in a fresh clone builds the same package;
installed with dpkg, the show runs, and purged nothing is left; unpacked, the
AppStream metadata validates, the PNG icons have their sizes, the launcher
validates, the copyright file carries the licence, the launcher's command in
the launcher's folder and the command from a terminal start the show on
Xvfb, Esc ends it with 0; the command uses the pictures of the folder it
starts in when there are any; --version names the copyright and the
licence; the xscreensaver saver's settings and the saver on the root window."""

import glob
import os
import signal
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

import show_driver as sd
from package_checks import (TREE, check_version_text, copyright_line, licence_terms, paragraphs,
                            run)
from show_driver import CheckFailure, check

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
# A banner picture of one colour, and where the banner lies on a 640 x 480
# screen: well inside the quad, away from its glowing edge.
OWN_BANNER_RGB = (40, 60, 220)
BANNER_RECT = (250, 40, 390, 110)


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


def unpacked(context):
    """The package's files under a folder of their own, unpacked once."""
    if context.root is None:
        root = os.path.join(context.workdir, "root")
        result = run(["dpkg-deb", "--extract", context.deb, root])
        check(result.returncode == 0, "dpkg-deb --extract failed: %s" % result.stderr)
        context.root = root
    return context.root


def test_deb_files(context):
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


def test_deb_fields(context):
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


def test_lintian(context):
    """On the .changes: the source package, the package and its -dbgsym."""
    result = run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0",
                  context.changes])
    for line in result.stdout.splitlines():
        print("      lintian: %s" % line)
    errors = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
    check(result.returncode == 0 and not errors,
          "lintian reports errors or warnings (exit %d): %s %s"
          % (result.returncode, errors, result.stderr.strip()))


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


def test_dbgsym(context):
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


def test_fresh_clone_builds(context):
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


def test_install_run_remove(context):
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


def test_deb_copyright(context):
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


def test_deb_appstream(context):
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


def test_deb_png_icons(context):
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


def test_deb_launcher_validates(context):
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


def test_launcher_starts_show(context):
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


def test_command_from_any_folder(context):
    """From a folder without pictures the command shows the default ones."""
    command = os.path.join(unpacked(context), COMMAND)
    empty = tempfile.mkdtemp(dir=context.workdir)
    run_show_until_escape(command, empty, lambda image: not banner_is(OWN_BANNER_RGB)(image))


def test_command_with_own_pictures(context):
    """In a folder of one's own three pictures, the command shows those."""
    command = os.path.join(unpacked(context), COMMAND)
    own = tempfile.mkdtemp(dir=context.workdir)
    own_pictures(context, own, sd.PICTURES)
    run_show_until_escape(command, own, banner_is(OWN_BANNER_RGB))


def test_command_with_one_own_picture(context):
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


def test_command_passes_arguments(context):
    command = os.path.join(unpacked(context), COMMAND)
    result = run([command, "--version"], cwd=context.workdir)
    version = run(["dpkg-deb", "--field", context.deb, "Version"]).stdout.strip()
    check(result.returncode == 0, "tembrolis --version gave %d" % result.returncode)
    check_version_text(result.stdout, version, "tembrolis --version")


def test_deb_saver_config(context):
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


def test_deb_saver_runs(context):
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
