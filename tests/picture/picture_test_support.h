// Helpers shared by the picture tests: reading a decoded picture back top row
// first, and patching fields of a BMP file held in memory.
#pragma once

#include "bmp_kernel_choice.h"
#include "bmp_variants.h"
#include "picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Every set of row kernels, for the tests that run on each.
constexpr RowPath kEveryRowPath[] = {RowPath::Plain, RowPath::Ssse3, RowPath::Avx512};

inline const char* RowPathName(RowPath path) {
    return path == RowPath::Plain ? "plain" : path == RowPath::Ssse3 ? "ssse3" : "avx512";
}

// Back to the fastest kernels this processor runs, for the tests that follow.
inline void UseBestRowPath() {
    UseRowPath(RowPath::Avx512) || UseRowPath(RowPath::Ssse3) || UseRowPath(RowPath::Plain);
}

// The decoded rows are bottom row first, each padded to 4 bytes.
inline std::size_t DecodedRowBytes(const Picture& picture) {
    return (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
}

inline Rgb DecodedPixel(const Picture& picture, int x, int yFromTop) {
    const std::size_t row = static_cast<std::size_t>(picture.height - 1 - yFromTop);
    const unsigned char* p = picture.pixels + row * DecodedRowBytes(picture) + x * 3;
    return Rgb{p[0], p[1], p[2]};
}

inline void Patch(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}
