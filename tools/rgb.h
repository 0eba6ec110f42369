// One colour of 8 bits per channel: a pixel or a palette entry of the
// pictures and icons our writers make, and what the tests expect to read back.
#pragma once

#include <cstdint>

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// A colour with its opacity (0 transparent, 255 opaque), as 32-bit icon
// images hold their pixels.
struct IconPixel {
    Rgb colour;
    std::uint8_t alpha;
};
