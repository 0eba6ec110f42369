"""The package checks, the web zip: the page with its script and style,
tembrolis.js and .wasm, the three pictures, the app's manifest, icons and
service worker and the LICENSE in one folder (the browser table, tests/web,
runs the same site in Chromium)."""

import os
import zipfile

import show_driver as sd
from package_checks import licence_lines
from show_driver import check

WEB_FILES = ("index.html", "show_page.js", "show_page.css", "query_arguments.js", "tembrolis.js",
             "tembrolis.wasm", "LICENSE", "manifest.webmanifest", "service_worker.js", "icon.svg",
             "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png")


def test_web_zip_contents(context):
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
