"""The show as a user meets it: the title of its window, the captions and
texts of its boxes, the pictures it loads; starting it and waiting for its
end."""

import os
import subprocess

from .servers import display_env
from .waits import PATIENCE_S

TITLE = "Tembrolis Ombrel2001"
# The show's one list of its pictures, which the build reads too.
PICTURE_LIST = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                             os.pardir, os.pardir, "src", "common",
                                             "show_pictures.txt"))


def read_picture_list(path=PICTURE_LIST):
    """The file names of the show's three pictures from its list ("ROLE FILE"
    lines), in the order it loads them: the particle, the banner, the logo."""
    names = {}
    with open(path) as listing:
        for line in listing:
            words = line.split()
            if words and not words[0].startswith("#"):
                role, name = words
                names[role] = name
    return tuple(names[role] for role in ("particle", "banner", "logo"))


PICTURES = read_picture_list()
# The question when the display offers no 640 x 480, and the box after No.
QUESTION_CAPTION = "Vunt GL"
QUESTION_TEXT = "This FullScreen Mode Is Not Supported. Use Windowed Mode Instead?"
CLOSE_CAPTION = "Error"
CLOSE_TEXT = "Program Will Now Close."


def start_show(binary, folder, display, extra_env=None, env=None, arguments=()):
    """Starts the program (with its command-line arguments) in the given
    folder, in a process group of its own, on the X display or else in the
    environment given."""
    return subprocess.Popen([binary] + list(arguments), cwd=folder,
                            env=env or display_env(display, extra_env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)


def wait_exit(process, timeout=PATIENCE_S):
    """Waits for the program to end; returns its exit code or None on timeout."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def desktop_groups(path):
    """The groups of a launcher (.desktop file), "Desktop Entry" and each
    "Desktop Action NAME", as {group: {key: value}}."""
    groups = {}
    group = None
    with open(path) as desktop:
        for line in desktop:
            line = line.rstrip("\n")
            if line.startswith("[") and line.endswith("]"):
                group = groups.setdefault(line[1:-1], {})
            elif "=" in line and not line.startswith("#") and group is not None:
                key, value = line.split("=", 1)
                group[key] = value
    return groups


def desktop_entry(path):
    """The keys and values of a launcher's main group, [Desktop Entry]."""
    return desktop_groups(path).get("Desktop Entry", {})
