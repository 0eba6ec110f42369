"""Pictures of the screen and their pixels: screenshots, PPM, regions, shares
of lit, changed and coloured pixels; and pictures for the show to load,
written by our own BMP writer.

An image is (width, height, rgb bytes), rows top first."""

import re
import subprocess

from .servers import display_env
from .waits import PATIENCE_S, DriverError

IMPORT = "/usr/bin/import"
CONVERT = "/usr/bin/convert"

def write_bmp(tool, path, width, height, colour_at):
    """A 24-bit BMP written by our own writer, the build's rgb_to_bmp at `tool`;
    colour_at(x, y) gives each pixel's (r, g, b), y counted from the bottom row."""
    pixels = bytearray()
    for y in reversed(range(height)):  # the tool takes the top row first
        for x in range(width):
            pixels += bytes(colour_at(x, y))
    result = subprocess.run([tool, str(width), str(height), path], input=bytes(pixels),
                            capture_output=True, timeout=30)
    if result.returncode != 0:
        raise DriverError("rgb_to_bmp failed: %s" % result.stderr.decode(errors="replace"))


def screenshot(display, png_path=None):
    """Captures the whole screen; returns an image (width, height, rgb bytes).
    Keeps a PNG copy when a path is given."""
    result = subprocess.run([IMPORT, "-window", "root", "-depth", "8", "ppm:-"],
                            env=display_env(display), capture_output=True, timeout=PATIENCE_S)
    if result.returncode != 0:
        raise DriverError("import failed: %s" % result.stderr.decode(errors="replace"))
    image = parse_ppm(result.stdout)
    if png_path:
        subprocess.run([CONVERT, "ppm:-", png_path], input=result.stdout, check=True,
                       timeout=PATIENCE_S)
    return image


def parse_ppm(data):
    match = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not match or int(match.group(3)) != 255:
        raise DriverError("not an 8-bit PPM picture")
    width, height = int(match.group(1)), int(match.group(2))
    pixels = data[match.end():match.end() + width * height * 3]
    if len(pixels) != width * height * 3:
        raise DriverError("short PPM picture")
    return (width, height, pixels)


def crop(image, rect):
    """The rectangle (left, top, right, bottom) of an image, as an image."""
    width, _, pixels = image
    left, top, right, bottom = rect
    out = bytearray()
    for y in range(top, bottom):
        out += pixels[(y * width + left) * 3:(y * width + right) * 3]
    return (right - left, bottom - top, bytes(out))


def region_stats(image, left, top, right, bottom, threshold=40):
    """Over the rectangle [left, right) x [top, bottom): the mean brightness
    (0..255, mean of the three channels) and the share of lit pixels (any
    channel above the threshold)."""
    width, _, pixels = image
    total = 0
    lit = 0
    count = 0
    for y in range(top, bottom):
        row = pixels[(y * width + left) * 3:(y * width + right) * 3]
        for i in range(0, len(row), 3):
            r, g, b = row[i], row[i + 1], row[i + 2]
            total += r + g + b
            if r > threshold or g > threshold or b > threshold:
                lit += 1
            count += 1
    if count == 0:
        return 0.0, 0.0
    return total / (3.0 * count), lit / count


def colour_share(image, rect, rgb, tolerance=40):
    """Share of pixels in the rectangle close to a colour."""
    width, _, pixels = image
    left, top, right, bottom = rect
    hits = 0
    count = 0
    for y in range(top, bottom):
        row = pixels[(y * width + left) * 3:(y * width + right) * 3]
        for i in range(0, len(row), 3):
            if (abs(row[i] - rgb[0]) <= tolerance and abs(row[i + 1] - rgb[1]) <= tolerance
                    and abs(row[i + 2] - rgb[2]) <= tolerance):
                hits += 1
            count += 1
    return hits / count if count else 0.0


def difference(first, second, left, top, right, bottom, threshold=24):
    """Share of pixels in the rectangle whose colour differs by more than the
    threshold in some channel between two screenshots of the same size."""
    width, _, a = first
    _, _, b = second
    changed = 0
    count = 0
    for y in range(top, bottom):
        start = (y * width + left) * 3
        end = (y * width + right) * 3
        row_a = a[start:end]
        row_b = b[start:end]
        for i in range(0, len(row_a), 3):
            if (abs(row_a[i] - row_b[i]) > threshold or abs(row_a[i + 1] - row_b[i + 1]) >
                    threshold or abs(row_a[i + 2] - row_b[i + 2]) > threshold):
                changed += 1
            count += 1
    return changed / count if count else 0.0
