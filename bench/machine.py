"""What the bench ran on, printed with its table: the CPU, the kernel, the
versions of Mesa, SDL and the X servers, transparent huge pages, the CPUs the
bench was pinned to and the load average as it started and as it ended. The
figures of a busy machine mean little without it."""
import os
import platform
import subprocess

# Debian packages whose versions say what was measured: (what, package).
PACKAGES = [
    ("Mesa (llvmpipe)", "libgl1-mesa-dri"),
    ("SDL", "libsdl2-2.0-0"),
    ("Xvfb", "xvfb"),
    ("Xorg", "xserver-xorg-core"),
    ("Xorg dummy driver", "xserver-xorg-video-dummy"),
    ("glxgears (mesa-utils)", "mesa-utils"),
]


def cpu_model():
    """'N x model name' from /proc/cpuinfo."""
    models = []
    try:
        with open("/proc/cpuinfo") as info:
            models = [line.split(":", 1)[1].strip() for line in info
                      if line.startswith("model name")]
    except OSError:
        pass
    if not models:
        return platform.processor() or "unknown"
    return f"{len(models)} x {models[0]}"


def package_version(package):
    """The installed version (one line per architecture installed: the first)."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}\\n", package],
                            capture_output=True, text=True)
    versions = result.stdout.split() if result.returncode == 0 else []
    return versions[0] if versions else "not installed"


def huge_pages():
    try:
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as setting:
            text = setting.read()
    except OSError:
        return "unknown"
    # The chosen one is in brackets: "always [madvise] never".
    return text[text.find("[") + 1:text.find("]")] if "[" in text else text.strip()


def load_average():
    one, five, fifteen = os.getloadavg()
    return f"{one:.2f}, {five:.2f}, {fifteen:.2f}"


class Machine:
    """Notes the load as the bench starts; rows() adds the load at its end."""

    def __init__(self, cores, threads):
        self.cores = cores
        self.threads = threads
        self.load_at_start = load_average()

    def rows(self):
        """(what, value) pairs, in the order they are printed."""
        rows = [
            ("CPU", cpu_model()),
            ("kernel", f"{platform.system()} {platform.release()}"),
            ("memory", memory()),
            ("transparent huge pages", huge_pages()),
        ]
        rows += [(what, package_version(package)) for what, package in PACKAGES]
        rows += [
            ("bench pinned to CPUs", ",".join(map(str, self.cores))),
            ("LP_NUM_THREADS", str(self.threads)),
            ("load average at start", self.load_at_start),
            ("load average at end", load_average()),
        ]
        return rows


def memory():
    try:
        with open("/proc/meminfo") as info:
            for line in info:
                if line.startswith("MemTotal:"):
                    return f"{int(line.split()[1]) / (1024 * 1024):.1f} GiB"
    except OSError:
        pass
    return "unknown"


def print_machine(machine):
    rows = machine.rows()
    width = max(len(what) for what, _ in rows)
    print("machine")
    for what, value in rows:
        print(f"  {what:{width}s}  {value}")
