// Adds the 16-colour image to the program's icon: reads the icon file drawn
// from the launcher's SVG, brings its 32 x 32, 32-bit image down to the
// classic 16 colours (sixteen_colour_icon.h) and writes the icon again with
// that image added right after it, so that the sizes still rise through the
// file and the 256 one, stored as PNG, stays last (icotool, for one, cannot
// pick an image that follows a PNG one). Windows picks the 32-bit images; the
// 16-colour one is there for displays and readers of fewer colours.
//
//     add_16_colour_icon IN.ico OUT.ico
//
// Exit code 0 when written; 1 when IN.ico cannot be read, is no icon file or
// holds no 32 x 32, 32-bit bitmap, or OUT.ico cannot be written; 2 for a
// wrong command line.
#include "byte_writer.h"
#include "ico_file.h"
#include "sixteen_colour_icon.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 32;

bool ReadFileBytes(const char* path, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bytes.clear();
    std::uint8_t block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    const bool complete = std::ferror(file) == 0;
    return std::fclose(file) == 0 && complete;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: add_16_colour_icon IN.ico OUT.ico\n");
        return 2;
    }
    std::vector<std::uint8_t> file;
    std::vector<IcoImage> images;
    if (!ReadFileBytes(argv[1], file) || !ReadIco(file, images)) {
        std::fprintf(stderr, "add_16_colour_icon: %s is no icon file\n", argv[1]);
        return 1;
    }
    std::vector<IconPixel> pixels;
    auto trueColour = images.begin();
    while (trueColour != images.end() &&
           !(trueColour->width == kSide && trueColour->height == kSide &&
             trueColour->bitCount == 32 && DecodeIconImage32(trueColour->bytes, kSide, pixels))) {
        ++trueColour;
    }
    if (trueColour == images.end()) {
        std::fprintf(stderr, "add_16_colour_icon: %s holds no %d x %d, 32-bit bitmap\n", argv[1],
                     kSide, kSide);
        return 1;
    }
    images.insert(trueColour + 1, EncodeSixteenColourImage(kSide, pixels));
    if (!WriteFileBytes(argv[2], EncodeIco(images))) {
        std::fprintf(stderr, "add_16_colour_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
