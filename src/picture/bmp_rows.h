// The row decoders for uncompressed pixel data (bmp_rows.cpp), the colour
// tables they look up, built once per picture, and the helpers they share with
// the run-length decoder; and the set of kernels that comes in a plain and a
// SIMD version (bmp_rows_ssse3.h, bmp_rows_avx512.h), with the plain set.
#pragma once

#include "picture_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Bytes per decoded pixel: red, green, blue.
constexpr std::size_t kRgbBytes = 3;

// Where one channel sits in a 16- or 32-bit pixel and how it widens to 8 bits.
struct ChannelMask {
    std::uint32_t mask;
    int shift;
    std::uint32_t max;        // largest channel value: mask >> shift
    std::uint8_t scaled[256]; // round(v * 255 / max) for every v <= max, when max < 256
};

// Everything a row decoder looks up. The palette has 256 entries whatever the
// file holds; entries the file does not give are black, so no index escapes it.
// Each entry has a fourth byte (zero) so that it can be stored four bytes wide.
// The planes hold the same palette channel by channel (FillPalettePlanes).
struct PixelTables {
    std::uint8_t palette[256][4]; // red, green, blue, 0
    std::uint8_t planes[3][256];  // red, green and blue of every entry
    ChannelMask channels[3];      // red, green, blue
};

// Fills `tables.planes` from `tables.palette`; due before any 8-bit kernel runs.
void FillPalettePlanes(PixelTables& tables);

// Turns `count` file pixels at `source` into count * 3 RGB bytes at `target`.
// For pixels narrower than a byte, `source` is the byte holding the first one.
using RowDecoder = void (*)(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                            const PixelTables& tables);

// Pixel `i` of 4-bit pixels packed two to a byte, the first in the high nibble.
inline unsigned Nibble(const std::uint8_t* bytes, std::size_t i) {
    return (bytes[i >> 1] >> ((i & 1u) != 0 ? 0 : 4)) & 15u;
}

// Pixel `i` of 1-bit pixels packed eight to a byte, the first in the high bit.
inline unsigned Bit(const std::uint8_t* bytes, std::size_t i) {
    return (bytes[i >> 3] >> (7 - (i & 7u))) & 1u;
}

// Writes palette entry `index` as the RGB pixel at `target`.
inline void PutPaletteEntry(std::uint8_t* target, const PixelTables& tables, unsigned index) {
    std::memcpy(target, tables.palette[index], kRgbBytes);
}

void DecodeRow1(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                const PixelTables& tables);
void DecodeRow4(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                const PixelTables& tables);
void DecodeRow8(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                const PixelTables& tables);
// 16-bit pixels whose channels are at most 8 bits wide (table lookups).
void DecodeRow16Narrow(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                       const PixelTables& tables);
// 16-bit pixels with at least one channel wider than 8 bits.
void DecodeRow16Wide(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                     const PixelTables& tables);
void DecodeRow32Narrow(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                       const PixelTables& tables);
void DecodeRow32Wide(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                     const PixelTables& tables);

// Fills `channel` from a channel mask of a `bitCount`-bit pixel. False when the
// mask is zero, not one contiguous run of bits, or reaches past the pixel.
bool SetUpChannel(std::uint32_t mask, int bitCount, ChannelMask& channel);

// The kernels that come in a plain and a SIMD version: the most common layouts.
struct RowKernels {
    RowDecoder bgr24;    // 24-bit pixels: blue, green, red
    RowDecoder bgrx32;   // 32-bit pixels: blue, green, red, unused; target <= source may overlap
    RowDecoder palette8; // 8-bit palette indices
    // Turns `count` blue-green-red pixels at `pixels` into red-green-blue in place.
    void (*swapRedBlue)(std::uint8_t* pixels, std::int32_t count);
    // RLE8 decoding as DecodeRunLengths, with this set's stores; null where the
    // plain stores serve.
    bool (*runLengths8)(PictureStream& stream, const PixelTables& tables, std::uint8_t* pixels,
                        std::int32_t width, std::int32_t height, std::size_t rowBytes);
};

// Bytes past the rows that a run-length decoder (DecodeRunLengths, a set's
// runLengths8) may write on: three 64-byte stores.
constexpr std::size_t kRunLengthSlack = 192;

// The plain kernels: portable C++.
RowKernels PlainRowKernels();
