// A small writer of uncompressed 24-bit BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One pixel of a picture to be written.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Encodes width x height pixels, given top row first, as a bottom-up 24-bit BMP.
std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<Rgb>& pixels);

// Writes EncodeBmp24's bytes to `path`; false when the file cannot be written.
bool WriteBmp24(const std::string& path, int width, int height, const std::vector<Rgb>& pixels);
