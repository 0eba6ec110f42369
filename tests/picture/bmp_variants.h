// A test-only writer of BMP files in every layout the loader reads, and the
// table of variant pictures built with it, each with the pixels it must give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Everything that goes into one BMP file. Fields are written as they stand,
// so a test can also write files that are wrong on purpose.
struct BmpLayout {
    std::uint32_t headerSize = 40; // 12, 16, 40, 52, 56, 64, 108 or 124
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: top row first
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    std::vector<Colour> palette;           // 3-byte entries for 12-byte headers, else 4
    std::uint32_t gap = 0;                 // bytes between the palette and the pixels
    std::vector<std::uint8_t> pixelData;
};

// The whole file: file header with a correct bfSize and bfOffBits, info header,
// masks after a 40-byte header when compression is BITFIELDS, palette, gap, pixels.
std::vector<std::uint8_t> WriteBmp(const BmpLayout& layout);

// Offset of the pixel data in WriteBmp's output.
std::uint32_t PixelDataOffset(const BmpLayout& layout);

// Packs one value per pixel (palette index, 16/32-bit word, or 0xRRGGBB for 24
// bits), given top row first, into padded rows in file order (bottom row first
// unless topDown).
std::vector<std::uint8_t> PackRows(int width, int rows, int bitCount,
                                   const std::vector<std::uint32_t>& values, bool topDown);

// One variant picture and what decoding it must give.
struct VariantFixture {
    std::string name;
    std::vector<std::uint8_t> file;
    int width;
    int height;
    std::vector<Colour> expected; // top row first
    // Pixels whose colour the format leaves open and we define (black): RLE
    // pixels no run reaches, indices past a short palette.
    std::vector<bool> ourChoice;
    int channelBits[3]; // width of red, green, blue in the file; 8 for palettes and 24 bits
    // Why ImageMagick 6.9 cannot serve as the reference for this file; null when it can.
    const char* imageMagickDiffers = nullptr;
};

// Every variant: each depth, RLE with deltas and early ends, BITFIELDS masks,
// top-down rows, each header size, widths needing each row padding, short palettes.
std::vector<VariantFixture> MakeVariantFixtures();

#include <ostream>

// Test names and messages show the variant's name, not its bytes.
inline void PrintTo(const VariantFixture& fixture, std::ostream* out) {
    *out << fixture.name;
}
