// Our writer of BMP files: every layout the show's loader reads, described
// field by field, for the default pictures, the tests and the benchmarks.
#pragma once

#include "rgb.h"

#include <cstdint>
#include <string>
#include <vector>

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
    std::vector<Rgb> palette;              // 3-byte entries for 12-byte headers, else 4
    std::uint32_t gap = 0;                 // bytes between the palette and the pixels
    std::vector<std::uint8_t> pixelData;
};

// Compression values of the info header.
constexpr std::uint32_t kBmpRgb = 0;
constexpr std::uint32_t kBmpRle8 = 1;
constexpr std::uint32_t kBmpRle4 = 2;
constexpr std::uint32_t kBmpBitfields = 3;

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

// Appends palette entries as BMP files and icons hold them: blue, green, red
// and, when entryBytes is 4, a zero.
void PutPalette(std::vector<std::uint8_t>& out, const std::vector<Rgb>& palette, int entryBytes);

// Run-length encoded pixel data (RLE8, or RLE4 with two indices a byte),
// written command by command.
struct RleStream {
    std::vector<std::uint8_t> bytes;
    bool fourBit = false;
    // `count` pixels of `value` (for RLE4 a byte of two alternating indices).
    void Run(int count, int value);
    // An absolute stretch, padded to a whole number of 16-bit words. At least
    // 3 values: a literal of 1 or 2 would read as end of bitmap or delta.
    void Literal(const std::vector<int>& values);
    void EndOfLine();
    void EndOfBitmap();
    void Delta(int right, int up);
};

// Encodes width x height pixels, given top row first, as a bottom-up 24-bit BMP.
std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<Rgb>& pixels);

// Writes EncodeBmp24's bytes to `path`; false when the file cannot be written.
bool WriteBmp24(const std::string& path, int width, int height, const std::vector<Rgb>& pixels);
