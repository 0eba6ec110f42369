// The inner loops of the BMP decoder: colour tables built once per picture, the
// row decoders for uncompressed pixel data and the run-length decoders.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest picture decoded, in pixels: 2^25, twice 4096 x 4096. The biggest
// allocation this allows is a one-pixel-wide column, 4 bytes per row: 128 MiB.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 25;

// Where one channel sits in a 16- or 32-bit pixel and how it widens to 8 bits.
struct ChannelMask {
    std::uint32_t mask;
    int shift;
    std::uint32_t max;        // largest channel value: mask >> shift
    std::uint8_t scaled[256]; // round(v * 255 / max) for every v <= max, when max < 256
};

// Everything a row decoder looks up. The palette has 256 entries whatever the
// file holds; entries the file does not give are black, so no index escapes it.
struct PixelTables {
    std::uint8_t palette[256][3]; // red, green, blue
    ChannelMask channels[3];      // red, green, blue
};

// Turns one row of `width` file pixels at `source` into width * 3 RGB bytes.
using RowDecoder = void (*)(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                            const PixelTables& tables);

void DecodeRow1(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                const PixelTables& tables);
void DecodeRow4(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                const PixelTables& tables);
void DecodeRow8(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                const PixelTables& tables);
// 16-bit pixels whose channels are at most 8 bits wide (table lookups).
void DecodeRow16Narrow(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                       const PixelTables& tables);
// 16-bit pixels with at least one channel wider than 8 bits.
void DecodeRow16Wide(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                     const PixelTables& tables);
void DecodeRow24(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                 const PixelTables& tables);
// 32-bit pixels laid out blue, green, red, unused.
void DecodeRow32(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                 const PixelTables& tables);
void DecodeRow32Narrow(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                       const PixelTables& tables);
void DecodeRow32Wide(const std::uint8_t* source, std::uint8_t* target, std::int32_t width,
                     const PixelTables& tables);

// Fills `channel` from a channel mask of a `bitCount`-bit pixel. False when the
// mask is zero, not one contiguous run of bits, or reaches past the pixel.
bool SetUpChannel(std::uint32_t mask, int bitCount, ChannelMask& channel);

// Decodes RLE8 (fourBit false) or RLE4 run-length data into `pixels`, a zeroed
// bottom-up picture of rows `rowBytes` long. Pixels the runs never reach stay
// black; runs past a row's end are cut off. False when the data ends before the
// end-of-bitmap mark while rows are still ahead.
bool DecodeRunLengths(const std::uint8_t* data, std::size_t size, bool fourBit,
                      const PixelTables& tables, std::uint8_t* pixels, std::int32_t width,
                      std::int32_t height, std::size_t rowBytes);
