// Writes a 24-bit BMP file from raw pixels on standard input: width x height
// pixels of three bytes (red, green, blue), top row first. The show driver
// writes its test pictures through this tool, so that every BMP file of the
// project comes from the one writer.
//
//     rgb_to_bmp WIDTH HEIGHT OUT.bmp < pixels
//
// Exit code 0 when written, 1 when the input is short or the file cannot be
// written, 2 for a wrong command line.
#include "bmp_writer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr long kLargestSide = 4096;

// A side of 1 to kLargestSide pixels, or 0 when `text` is not one.
int SideOf(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *text != 0 && *end == 0 && value >= 1 && value <= kLargestSide ? static_cast<int>(value)
                                                                          : 0;
}

} // namespace

int main(int argc, char** argv) {
    const int width = argc == 4 ? SideOf(argv[1]) : 0;
    const int height = argc == 4 ? SideOf(argv[2]) : 0;
    if (width == 0 || height == 0) {
        std::fprintf(stderr, "usage: rgb_to_bmp WIDTH HEIGHT OUT.bmp < pixels (1 to %ld a side)\n",
                     kLargestSide);
        return 2;
    }
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height);
    for (Rgb& pixel : pixels) {
        unsigned char bytes[3];
        if (std::fread(bytes, 1, sizeof bytes, stdin) != sizeof bytes) {
            std::fprintf(stderr, "rgb_to_bmp: fewer than %d x %d pixels on standard input\n", width,
                         height);
            return 1;
        }
        pixel = Rgb{bytes[0], bytes[1], bytes[2]};
    }
    if (!WriteBmp24(argv[3], width, height, pixels)) {
        std::fprintf(stderr, "rgb_to_bmp: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
