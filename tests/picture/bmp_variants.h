// The table of variant pictures in every layout the loader reads, written with
// our BMP writer, each with the pixels it must give.
#pragma once

#include "bmp_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// One variant picture and what decoding it must give.
struct VariantFixture {
    std::string name;
    std::vector<std::uint8_t> file;
    int width;
    int height;
    std::vector<Rgb> expected; // top row first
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
