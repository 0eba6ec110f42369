// A small writer of Windows icon files: one 32 x 32 image with 16 colours, a
// 4-bit device-independent bitmap followed by its 1-bit transparency mask.
#pragma once

#include "rgb.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kIconSide = 32;

// The icon to be written: a palette of 16 colours and, top row first, one
// palette index (0..15) per pixel, or kIconTransparent where the desktop shows
// through.
constexpr std::uint8_t kIconTransparent = 0xFF;
struct IconImage {
    std::array<Rgb, 16> palette;
    std::array<std::uint8_t, kIconSide * kIconSide> pixels;
};

// The whole .ico file: directory, entry, bitmap header, palette, colour bits
// (bottom row first, left pixel in the high nibble) and mask bits (bottom row
// first, left pixel in the top bit, 1 = transparent).
std::vector<std::uint8_t> EncodeIcon(const IconImage& image);

// Writes EncodeIcon's bytes to `path`; false when the file cannot be written.
bool WriteIcon(const std::string& path, const IconImage& image);
