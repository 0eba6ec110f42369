"""The web build in headless Chromium, for its tests and its benchmark: the
site served on 127.0.0.1, and the flags that make Chromium draw WebGL in
software without reaching for the network. Standard library only; the users
drive the browser with selenium themselves.

Imported by name where it is used:

    from show_driver import browser
"""

import functools
import http.server
import os
import sys
import threading

CHROMEDRIVER = "/usr/bin/chromedriver"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    """A browser that closes while it still fetches (the service worker's
    copy of the site, say) is no error of the server's."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def serve(folder):
    """Serves the folder on 127.0.0.1 on a free port; returns (server, root URL)."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = QuietServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def chromium_flags(window_size, profile):
    """Headless Chromium with WebGL in software, a window of (width, height),
    a fresh profile folder and no background traffic."""
    flags = ["--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
             "--window-size=%d,%d" % window_size, "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run",
             "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to run as root otherwise
    return flags
