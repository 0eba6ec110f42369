// Row decoders for uncompressed BMP pixel data, in their plain versions. Each
// handles one pixel layout, so the format is decided once per picture and never
// inside a row.
#include "bmp_rows.h"

#include <cstring>

namespace {

// A channel value of 0..max scaled to 0..255, rounded to nearest.
std::uint32_t ScaleChannel(std::uint64_t value, std::uint64_t max) {
    // Adding max, half the divisor, before dividing rounds to nearest: 16 of 31 gives (8160 + 31)
    // / 62 = 132. The operands are 64-bit because a 32-bit channel value times 510 would overflow
    // 32 bits. A max of 0 would divide by zero; SetUpChannel rejects the empty mask that would
    // give it.
    return static_cast<std::uint32_t>((value * 510 + max) / (2 * max));
}

std::uint32_t Widen(const ChannelMask& channel, std::uint32_t pixel) {
    return ScaleChannel((pixel & channel.mask) >> channel.shift, channel.max);
}

// Assembles the pixel with its first byte lowest, whatever the byte order of the processor: bytes
// 1F 7C become 0x7C1F. Reading byte by byte also needs no alignment of the source.
template <int bytes> std::uint32_t ReadPixel(const std::uint8_t* source) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < bytes; ++i) {
        pixel |= static_cast<std::uint32_t>(source[i]) << (8 * i);
    }
    return pixel;
}

// Looks each channel up in its scaled table, which SetUpChannel fills only when max is below 256,
// so all three masks must be at most 8 bits wide. Masking and shifting keep the index within
// 0..max, the filled part.
template <int bytes>
void DecodeNarrow(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                  const PixelTables& tables) {
    const ChannelMask& red = tables.channels[0];
    const ChannelMask& green = tables.channels[1];
    const ChannelMask& blue = tables.channels[2];
    for (std::int32_t x = 0; x < count; ++x, source += bytes, target += kRgbBytes) {
        const std::uint32_t pixel = ReadPixel<bytes>(source);
        target[0] = red.scaled[(pixel & red.mask) >> red.shift];
        target[1] = green.scaled[(pixel & green.mask) >> green.shift];
        target[2] = blue.scaled[(pixel & blue.mask) >> blue.shift];
    }
}

// Does the scaling for each pixel instead of by table, so it takes channels of any width: a 10-bit
// value of 512 becomes (261120 + 1023) / 2046 = 128.
template <int bytes>
void DecodeWide(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                const PixelTables& tables) {
    for (std::int32_t x = 0; x < count; ++x, source += bytes, target += kRgbBytes) {
        const std::uint32_t pixel = ReadPixel<bytes>(source);
        target[0] = static_cast<std::uint8_t>(Widen(tables.channels[0], pixel));
        target[1] = static_cast<std::uint8_t>(Widen(tables.channels[1], pixel));
        target[2] = static_cast<std::uint8_t>(Widen(tables.channels[2], pixel));
    }
}

// Blue-green-red pixels of `stride` bytes (the fourth, if any, unused). Each
// pixel is read whole before it is written, so `target` may be `source` or, for
// wider pixels, lie before it.
template <int stride>
void DecodeBgr(const std::uint8_t* source, std::uint8_t* target, std::int32_t count) {
    // Going forward is what makes decoding in place work with 4-byte pixels: pixel 1 is written to
    // bytes 3 to 5 while the next read starts at byte 8, so no unread pixel is overwritten.
    for (std::int32_t x = 0; x < count; ++x, source += stride, target += kRgbBytes) {
        const std::uint8_t blue = source[0];
        const std::uint8_t green = source[1];
        const std::uint8_t red = source[2];
        target[0] = red;
        target[1] = green;
        target[2] = blue;
    }
}

// Palette pixels: `index(x)` gives pixel x's palette index. Each entry but the
// last is stored four bytes wide; the next one overwrites the fourth byte.
template <typename IndexOf>
void DecodeIndexed(std::uint8_t* target, std::int32_t count, const PixelTables& tables,
                   IndexOf index) {
    // Without this, a count of 0 would still reach the store after the loop and ask for index(-1).
    if (count <= 0) {
        return;
    }
    for (std::int32_t x = 0; x + 1 < count; ++x, target += kRgbBytes) {
        std::memcpy(target, tables.palette[index(x)], 4);
    }
    // The last pixel has no successor to overwrite a fourth byte, which would land beyond the
    // count * kRgbBytes bytes of the span.
    PutPaletteEntry(target, tables, index(count - 1));
}

void DecodeRow24Plain(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                      const PixelTables& /*tables*/) {
    DecodeBgr<3>(source, target, count);
}

void DecodeRow32Plain(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                      const PixelTables& /*tables*/) {
    DecodeBgr<4>(source, target, count);
}

// Works in place and leaves green alone; a second call restores the original order.
void SwapRedBluePlain(std::uint8_t* pixels, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x, pixels += kRgbBytes) {
        const std::uint8_t blue = pixels[0];
        pixels[0] = pixels[2];
        pixels[2] = blue;
    }
}

} // namespace

void DecodeRow1(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                const PixelTables& tables) {
    DecodeIndexed(target, count, tables, [source](std::int32_t x) { return Bit(source, x); });
}

void DecodeRow4(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                const PixelTables& tables) {
    DecodeIndexed(target, count, tables, [source](std::int32_t x) { return Nibble(source, x); });
}

// DecodeRunLengths compares the palette8 kernel with this function's address to decide whether to
// paint stretches directly or gather their indices first.
void DecodeRow8(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                const PixelTables& tables) {
    DecodeIndexed(target, count, tables, [source](std::int32_t x) { return unsigned{source[x]}; });
}

void DecodeRow16Narrow(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                       const PixelTables& tables) {
    DecodeNarrow<2>(source, target, count, tables);
}

void DecodeRow16Wide(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                     const PixelTables& tables) {
    DecodeWide<2>(source, target, count, tables);
}

void DecodeRow32Narrow(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                       const PixelTables& tables) {
    DecodeNarrow<4>(source, target, count, tables);
}

void DecodeRow32Wide(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                     const PixelTables& tables) {
    DecodeWide<4>(source, target, count, tables);
}

// Regroups the palette by channel, one 256-byte plane each, leaving out the fourth byte of the
// entries. The palette must be complete before this runs, as later changes to it don't reach the
// planes.
void FillPalettePlanes(PixelTables& tables) {
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned c = 0; c < 3; ++c) {
            tables.planes[c][i] = tables.palette[i][c];
        }
    }
}

bool SetUpChannel(std::uint32_t mask, int bitCount, ChannelMask& channel) {
    // An empty mask would keep the shift loop below from finding a set bit, and a 16-bit pixel has
    // no bits above 0xFFFF. Every rejection happens before channel is written.
    if (mask == 0 || (bitCount == 16 && mask > 0xFFFFu)) {
        return false;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const std::uint32_t max = mask >> shift;
    // A run of ones plus one shares no bit with itself: 0xF800 shifts down to 31, and 31 & 32 is
    // 0. A mask with a gap fails: 0x0500 gives 5, and 5 & 6 is 4.
    if ((max & (max + 1u)) != 0) { // not one run of ones (all 32 bits wrap to 0: fine)
        return false;
    }
    channel.mask = mask;
    channel.shift = shift;
    channel.max = max;
    // Wider channels leave the table unfilled, so their pixels must go through the Wide decoders.
    if (max < 256) {
        for (std::uint32_t value = 0; value <= max; ++value) {
            channel.scaled[value] = static_cast<std::uint8_t>(ScaleChannel(value, max));
        }
    }
    return true;
}

RowKernels PlainRowKernels() {
    // The null run-length entry makes DecodeRunLengths decode RLE8 with its own command loop.
    return RowKernels{DecodeRow24Plain, DecodeRow32Plain, DecodeRow8, SwapRedBluePlain, nullptr};
}
