#!/usr/bin/env python3
"""The show driver's X servers leave nothing behind: however a server ends
(stopped, killed, or dead by itself before it is stopped), it is reaped and
its socket in /tmp/.X11-unix is gone, so that headless runs do not fill that
folder with stale sockets. Each way out on Xvfb, and a stop on Xorg with the
dummy driver where it is installed.

Runs with tools/ on PYTHONPATH, like every user of the show driver.
"""

import os
import signal
import sys

import show_driver as sd
from show_driver import CheckFailure, check


def stopped(server):
    server.stop()
    check(server.process.returncode == 0,
          "SIGTERM did not end the server by itself (exit %s)" % server.process.returncode)


def killed(server):
    server.kill()


def died_then_stopped(server):
    os.kill(server.process.pid, signal.SIGKILL)  # as a crash: the socket stays
    server.process.wait()
    sd.stop_process(server)


WAYS_OUT = [("stop", stopped), ("kill", killed), ("died, then stop", died_then_stopped)]


def expect_clean_end(start, end):
    server = start()
    socket = "/tmp/.X11-unix/X%d" % server.number
    try:
        check(os.path.exists(socket), "no socket %s while the server runs" % socket)
        ours = sd.servers.socket_identity(socket)
        end(server)
    finally:
        sd.stop_process(server)
    check(server.process.returncode is not None, "the server was not reaped")
    # A server started meanwhile may have taken the number: its socket is
    # another file, made at another moment (its inode's number may be reused).
    check(sd.servers.socket_identity(socket) != ours, "%s is left behind" % socket)


def main():
    starts = [("Xvfb", lambda: sd.start_xvfb(64, 64), WAYS_OUT)]
    if sd.xorg_available():
        starts.append(("Xorg", lambda: sd.start_xorg(
            sd.DESKTOP_CONFIG, "/tmp/tembrolis-servers-%d.log" % os.getpid()), WAYS_OUT[:1]))
    failed = 0
    for server_name, start, ways in starts:
        for way_name, end in ways:
            try:
                expect_clean_end(start, end)
                outcome = "pass"
            except (CheckFailure, sd.DriverError) as failure:
                outcome = "FAIL: %s" % failure
                failed += 1
            print("  %s, %s: %s" % (server_name, way_name, outcome))
    for path in ("/tmp/tembrolis-servers-%d.log" % os.getpid(),
                 "/tmp/tembrolis-servers-%d.log.old" % os.getpid()):
        if os.path.exists(path):
            os.remove(path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
