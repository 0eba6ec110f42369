"""The X servers and desktops the show runs on: Xvfb, Xorg with the dummy video
driver, weston with Xwayland, openbox; running X tools against them; and
ending them and every other process started here.

Every server picks a free display number itself (-displayfd), so runs side by
side never collide. A server ends with SIGTERM, so that it removes its socket
(/tmp/.X11-unix/X<n>) and lock file (/tmp/.X<n>-lock) itself; one that has to
be killed has what it leaves removed for it."""

import os
import shutil
import signal
import socket
import subprocess

from .waits import PATIENCE_S, DriverError, wait_until

XORG = "/usr/lib/xorg/Xorg"
XORG_DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"
# The Xorg configs of the tests' real desktops, one file per desktop.
XORG_CONFIGS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                             os.pardir, os.pardir, "tests", "e2e", "xorg"))
# The real desktop most cases run on: 1024 x 768, offering 800 x 600 and
# 640 x 480, so that the show switches to 640 x 480 and back.
DESKTOP_CONFIG = "dummy-1024-with-640.conf"
DESKTOP_SIZE = (1024, 768)
# Two heads side by side on one dummy server, as a user with two monitors has
# them: the config has room for both, and the second head (DUMMY1) is made
# with xrandr in one of these layouts (the xrandr arguments that make it).
TWO_HEADS_CONFIG = "dummy-2048-two-heads.conf"
SECOND_HEAD_MODES = ("1024x768", "800x600", "640x480")
HEAD_LAYOUTS = {
    "primary_left": ["--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0", "--primary",
                     "--output", "DUMMY1", "--mode", "1024x768", "--pos", "1024x0"],
    "primary_right": ["--output", "DUMMY1", "--mode", "1024x768", "--pos", "0x0",
                      "--output", "DUMMY0", "--mode", "1024x768", "--pos", "1024x0",
                      "--primary"],
    "different_modes": ["--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0", "--primary",
                        "--output", "DUMMY1", "--mode", "800x600", "--pos", "1024x0"],
}
# How long a server may take to end after SIGTERM before it is killed.
SERVER_STOP_S = 30


def display_env(display, extra=None):
    """This process's environment, pointed at the X display only."""
    env = dict(os.environ)
    env["DISPLAY"] = display
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XAUTHORITY", None)
    if extra:
        env.update(extra)
    return env


def x_tool(display, command, check=True, timeout=PATIENCE_S):
    """Runs an X client tool against the display and returns its result."""
    result = subprocess.run(command, env=display_env(display), capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise DriverError("%s failed: %s" % (" ".join(command), result.stderr.strip()))
    return result


def socket_identity(path):
    """What tells one socket file from another made at the same path later:
    its inode and the moment it was made; None when there is none."""
    try:
        status = os.stat(path)
    except OSError:
        return None
    return status.st_ino, status.st_ctime_ns


class XServer:
    """An X server started here, and the display number it took."""

    def __init__(self, process, number):
        self.process = process
        self.number = number
        self.display = ":%d" % number
        # The server's own socket file, told apart from one that another
        # server makes under the same number later (which may reuse the
        # inode's number, but not at the same moment).
        self.socket_identity = socket_identity(self._socket_path())

    def _socket_path(self):
        return "/tmp/.X11-unix/X%d" % self.number

    def stop(self):
        """Ends the server with SIGTERM and reaps it; kills it if it does not
        end in time. Its socket and lock are gone afterwards either way."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=SERVER_STOP_S)
            except subprocess.TimeoutExpired:
                pass
        self.kill()

    def kill(self):
        """Ends the server at once with SIGKILL, as a crash would, reaps it and
        removes the socket and lock it leaves behind."""
        _kill_group(self.process)
        self._remove_leftovers()

    def _remove_leftovers(self):
        # A server that took its number through -displayfd has no lock file,
        # only its socket; another server may have taken the number since, so
        # the lock goes only while it names this server, the socket only while
        # nothing answers on it.
        lock = "/tmp/.X%d-lock" % self.number
        try:
            with open(lock) as lock_file:
                if lock_file.read().strip() == str(self.process.pid):
                    os.remove(lock)
        except OSError:
            pass
        path = self._socket_path()
        # The server is reaped, so its own socket file goes, even while a child
        # it started still holds the listening end and answers; a socket that
        # another server has made under the number since stays.
        if self.socket_identity is not None:
            if socket_identity(path) == self.socket_identity:
                try:
                    os.remove(path)
                except FileNotFoundError:
                    pass
            return
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(path)
        except ConnectionRefusedError:
            try:
                os.remove(path)
            except FileNotFoundError:
                pass
        except OSError:
            pass  # no socket there
        finally:
            probe.close()


def _kill_group(process, timeout=None):
    """SIGKILL to the process group of a process started here, unless it has
    been reaped already (its group may outlive it); then waits for it, for at
    most `timeout` seconds when given."""
    if process.returncode is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        pass


def _start_server(command, what):
    """Starts an X server command to which "-displayfd FD" is added, and
    returns an XServer once the server takes clients: it writes its display
    number to the pipe then. The read ends with end of file when the server
    dies first."""
    read_fd, write_fd = os.pipe()
    try:
        process = subprocess.Popen(
            command[:1] + ["-displayfd", str(write_fd)] + command[1:], pass_fds=(write_fd,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    finally:
        os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read1(16)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        _kill_group(process)
        raise DriverError("%s did not start" % what)
    return XServer(process, int(number))


def start_xvfb(width, height, depth=24):
    """Starts Xvfb with one screen of the given mode. -noreset keeps the
    server's settings (screen saver) when the last client leaves."""
    return _start_server(["Xvfb", "-noreset", "-nolisten", "tcp", "-screen", "0",
                          "%dx%dx%d" % (width, height, depth)], "Xvfb")


def start_xorg(config, log_path, depth=None):
    """Starts a real Xorg server with the dummy video driver: unlike Xvfb it
    switches display modes through XRandR. config names a file of
    XORG_CONFIGS, which gives its modes; depth overrides its colour depth.
    Needs neither root nor a VT."""
    command = [XORG, "-config", os.path.join(XORG_CONFIGS, config), "-noreset",
               "-nolisten", "tcp", "-logfile", log_path]
    if depth:
        command += ["-depth", str(depth)]
    return _start_server(command, "Xorg")


def set_head_layout(display, layout):
    """On a TWO_HEADS_CONFIG server: gives the second head its modes and puts
    both heads into the named layout of HEAD_LAYOUTS."""
    for mode in SECOND_HEAD_MODES:
        x_tool(display, ["xrandr", "--addmode", "DUMMY1", mode])
    x_tool(display, ["xrandr"] + HEAD_LAYOUTS[layout])


def xorg_available():
    """Whether Xorg, its dummy driver and xrandr are installed."""
    return (os.path.exists(XORG) and os.path.exists(XORG_DUMMY_DRIVER)
            and shutil.which("xrandr") is not None)


def reserve_display_number(first=200):
    """Claims a display number nobody uses by creating its lock file, as X
    servers do. Returns (number, lock path); remove the lock when done."""
    for number in range(first, first + 500):
        lock = "/tmp/.X%d-lock" % number
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        return number, lock
    raise DriverError("no free display number")


# Run inside weston's own mount namespace: a private /tmp whose lock files make
# Xwayland skip every display number below the reserved one.
PLACE_XWAYLAND = (
    'mount -t tmpfs tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix || exit 1; i=0; '
    'while [ "$i" -lt "$1" ]; do echo "         1" > "/tmp/.X$i-lock"; i=$((i+1)); done; '
    'shift; exec "$@"')


def start_weston(host_display, runtime_dir, width, height):
    """Starts weston in a window of an X display (its x11 backend, which has a
    keyboard and a pointer) with Xwayland for X programs. runtime_dir must not
    be under /tmp, which weston's namespace replaces. Returns (process, the
    Xwayland display, the Wayland socket's path, the lock to remove)."""
    number, lock = reserve_display_number()
    socket_name = "wayland-tembrolis"
    env = display_env(host_display, {"XDG_RUNTIME_DIR": runtime_dir})
    try:
        process = subprocess.Popen(
            ["unshare", "--mount", "--map-root-user", "sh", "-c", PLACE_XWAYLAND, "sh",
             str(number), "weston", "--backend=x11-backend.so", "--width=%d" % width,
             "--height=%d" % height, "--use-pixman", "--idle-time=0",
             "--socket=" + socket_name, "--xwayland"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
    except OSError:
        os.remove(lock)
        raise
    display = ":%d" % number
    socket_path = os.path.join(runtime_dir, socket_name)

    def answering():
        if process.poll() is not None:
            raise DriverError("weston ended at start (exit code %d)" % process.returncode)
        # The first X client starts Xwayland.
        return os.path.exists(socket_path) and x_tool(display, ["xwininfo", "-root"],
                                                      check=False).returncode == 0

    try:
        wait_until("weston with Xwayland answering", answering, interval=0.1)
    except DriverError:
        stop_process(process)
        os.remove(lock)
        raise
    return process, display, socket_path, lock


def start_window_manager(display):
    """Starts openbox on the display and waits until it manages windows."""
    process = subprocess.Popen(
        ["openbox", "--sm-disable"], env=display_env(display),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def managing():
        if process.poll() is not None:
            raise DriverError("openbox ended with %d" % process.returncode)
        result = x_tool(display, ["wmctrl", "-m"], check=False)
        return result.returncode == 0 and "Name:" in result.stdout

    try:
        wait_until("openbox managing the screen", managing, interval=0.1)
    except DriverError:
        stop_process(process)
        raise
    return process


def stop_process(process):
    """Ends something started here. An XServer ends as XServer.stop() says;
    any other process ends together with everything in its process group (the
    show's message boxes run in a forked child), with SIGKILL, so that nothing
    it does on the way out can hold the case up."""
    if isinstance(process, XServer):
        process.stop()
        return
    if process is not None:
        _kill_group(process, PATIENCE_S)
