"""The package checks, the Windows packages: the zip holds the .exe, the
.scr, the three pictures, README.txt and LICENSE.txt in one folder; the .exe
under Wine prints its version with the licence, opens its window and Esc
gives 0; its icon and version resources; the installer under Wine installs,
the installed program runs, and the uninstaller takes all of it away."""

import os
import subprocess
import zipfile

import show_driver as sd
from package_checks import TREE, check_version_text, copyright_line, licence_lines, run
from show_driver import check
from show_driver import wine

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


def test_zip_contents(context):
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


def test_zip_licence(context):
    """LICENSE.txt is the project's LICENSE, with the CR LF line ends of
    Windows' own editor."""
    with open(os.path.join(unzipped(context), "LICENSE.txt"), "rb") as licence:
        text = licence.read()
    check(b"\n" not in text.replace(b"\r\n", b""), "LICENSE.txt has lines not ended by CR LF")
    check(text.decode().splitlines() == licence_lines(), "LICENSE.txt is not the LICENSE")


def wine_env(context):
    env = dict(os.environ)
    env["WINEPREFIX"] = context.wine_prefix
    return env


def test_zip_version_under_wine(context):
    folder = unzipped(context)
    env = {k: v for k, v in wine_env(context).items() if k != "DISPLAY"}
    result = run([wine.WINE_RUN, "tembrolis.exe", "--version"], cwd=folder, env=env)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    version = os.path.basename(context.zip)[len("tembrolis-"):-len("-win32.zip")]
    check(result.returncode == 0, "tembrolis.exe --version gave %d" % result.returncode)
    check_version_text(result.stdout, version, "tembrolis.exe --version")


def test_zip_runs_under_wine(context):
    """The unpacked .exe, started in its folder: a fullscreen window that
    draws the banner, and Esc gives 0."""
    folder = unzipped(context)
    screen = wine.Screen(640, 480, 24, wine_env(context), context.workdir)
    try:
        wine.fullscreen_draws(screen, os.path.join(folder, "tembrolis.exe"), folder,
                              os.path.join(context.workdir, "wine.log"))
    finally:
        screen.close()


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


def test_zip_exe_resources(context):
    version = os.path.basename(context.zip)[len("tembrolis-"):-len("-win32.zip")]
    check_exe_resources(os.path.join(unzipped(context), "tembrolis.exe"), version,
                        context.workdir)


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


def test_installer(context):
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
