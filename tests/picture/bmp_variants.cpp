// The variant table.
#include "bmp_variants.h"

#include <cmath>
#include <cstddef>

namespace {

int ChannelWidth(std::uint32_t mask) {
    int bits = 0;
    for (; mask != 0; mask >>= 1) {
        bits += static_cast<int>(mask & 1u);
    }
    return bits;
}

int ChannelShift(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The 8-bit level nearest to value / max of full brightness. (No value of a
// channel of 1 to 32 bits falls half-way between two levels.)
std::uint8_t NearestLevel(std::uint32_t value, std::uint32_t max) {
    return static_cast<std::uint8_t>(std::lround(255.0 * value / max));
}

// The 8-bit levels of a channel `bits` wide (1 to 10) one step above black and
// one step below white, as numbers worked out by hand: round(255 / (2^bits - 1))
// and round(255 * (2^bits - 2) / (2^bits - 1)). Where the quotient's fraction is
// .5 or more (3, 5, 6, 9 and 10 bits below white) they tell rounding from
// cutting off.
const std::uint8_t kLevelOfOneStep[11] = {0, 255, 85, 36, 17, 8, 4, 2, 1, 0, 0};
const std::uint8_t kLevelBelowWhite[11] = {0, 0, 170, 219, 238, 247, 251, 253, 254, 255, 255};

Rgb PaletteColour(int i) {
    return Rgb{static_cast<std::uint8_t>(i * 37 + 20), static_cast<std::uint8_t>(255 - i * 23),
               static_cast<std::uint8_t>((i * 91) ^ 0x5A)};
}

VariantFixture Start(const std::string& name, int width, int height) {
    VariantFixture fixture;
    fixture.name = name;
    fixture.width = width;
    fixture.height = height;
    fixture.expected.assign(static_cast<std::size_t>(width) * height, Rgb{0, 0, 0});
    fixture.ourChoice.assign(static_cast<std::size_t>(width) * height, false);
    for (int& bits : fixture.channelBits) {
        bits = 8;
    }
    return fixture;
}

// The header fields every fixture sets; a top-down picture has a negative height.
BmpLayout HeaderOf(std::uint32_t headerSize, int bitCount, int width, int height, bool topDown) {
    BmpLayout layout;
    layout.headerSize = headerSize;
    layout.width = width;
    layout.height = topDown ? -height : height;
    layout.bitCount = static_cast<std::uint16_t>(bitCount);
    return layout;
}

// A palette picture: `written` palette entries in the file, colorsUsed as given,
// indices from 0 to indexRange - 1 (those past the palette must come out black).
VariantFixture PaletteFixture(const std::string& name, std::uint32_t headerSize, int bitCount,
                              int width, int height, int written, std::uint32_t colorsUsed,
                              int indexRange, bool topDown = false, std::uint32_t gap = 0) {
    VariantFixture fixture = Start(name, width, height);
    BmpLayout layout = HeaderOf(headerSize, bitCount, width, height, topDown);
    layout.colorsUsed = colorsUsed;
    layout.gap = gap;
    for (int i = 0; i < written; ++i) {
        layout.palette.push_back(PaletteColour(i));
    }
    std::vector<std::uint32_t> indices;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int index = (x * 7 + y * 3 + x * y) % indexRange;
            indices.push_back(static_cast<std::uint32_t>(index));
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            if (index < written) {
                fixture.expected[at] = PaletteColour(index);
            } else {
                fixture.ourChoice[at] = true;
            }
        }
    }
    layout.pixelData = PackRows(width, height, bitCount, indices, topDown);
    fixture.file = WriteBmp(layout);
    return fixture;
}

VariantFixture TrueColourFixture(const std::string& name, std::uint32_t headerSize, int width,
                                 int height, bool topDown = false) {
    VariantFixture fixture = Start(name, width, height);
    BmpLayout layout = HeaderOf(headerSize, 24, width, height, topDown);
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c{static_cast<std::uint8_t>(x * 50 + y * 3),
                        static_cast<std::uint8_t>(255 - y * 40 - x),
                        static_cast<std::uint8_t>(x * y * 17 + 9)};
            fixture.expected[static_cast<std::size_t>(y) * width + x] = c;
            values.push_back(static_cast<std::uint32_t>(c.red) << 16 |
                             static_cast<std::uint32_t>(c.green) << 8 | c.blue);
        }
    }
    layout.pixelData = PackRows(width, height, 24, values, topDown);
    fixture.file = WriteBmp(layout);
    return fixture;
}

// A 16- or 32-bit picture. masks are red, green, blue (and alpha); compression 0
// writes the default layout, which `masks` must then describe. `junk` is set in
// the bits no colour channel uses, to show they are ignored.
VariantFixture MaskedFixture(const std::string& name, std::uint32_t headerSize, int bitCount,
                             std::uint32_t compression, const std::uint32_t (&masks)[4], int width,
                             int height, bool topDown, std::uint32_t junk) {
    VariantFixture fixture = Start(name, width, height);
    BmpLayout layout = HeaderOf(headerSize, bitCount, width, height, topDown);
    layout.compression = compression;
    if (compression == kBmpBitfields) {
        for (int i = 0; i < 4; ++i) {
            layout.masks[i] = masks[i];
        }
    }
    const std::uint32_t colourBits = masks[0] | masks[1] | masks[2];
    for (int c = 0; c < 3; ++c) {
        fixture.channelBits[c] = ChannelWidth(masks[c]);
    }
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t word = junk & ~colourBits;
            std::uint8_t out[3];
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t max = masks[c] >> ChannelShift(masks[c]);
                std::uint32_t v =
                    static_cast<std::uint32_t>(x * (5 + 7 * c) + y * (3 + c)) * 2654435761u;
                v = v % (max + 1u);
                out[c] = NearestLevel(v, max);
                // Four pixels of every picture hold levels given as numbers.
                const int bits = ChannelWidth(masks[c]);
                if (x == 0 && y == 0) {
                    v = max; // white
                    out[c] = 255;
                } else if (x == 1 && y == 0) {
                    v = 0; // black
                    out[c] = 0;
                } else if (x == 2 && y == 0) {
                    v = 1;
                    out[c] = kLevelOfOneStep[bits];
                } else if (x == 0 && y == 1) {
                    v = max - 1;
                    out[c] = kLevelBelowWhite[bits];
                }
                word |= v << ChannelShift(masks[c]);
            }
            fixture.expected[static_cast<std::size_t>(y) * width + x] = Rgb{out[0], out[1], out[2]};
            values.push_back(word);
        }
    }
    layout.pixelData = PackRows(width, height, bitCount, values, topDown);
    fixture.file = WriteBmp(layout);
    return fixture;
}

// A run-length picture, written as commands (`stream`), with the indices it
// must give (top row first, -1 where no run reaches).
VariantFixture RleFixture(const std::string& name, std::uint32_t headerSize, bool fourBit,
                          int width, const std::vector<std::vector<int>>& topRowFirst,
                          const RleStream& stream) {
    const int height = static_cast<int>(topRowFirst.size());
    VariantFixture fixture = Start(name, width, height);
    BmpLayout layout = HeaderOf(headerSize, fourBit ? 4 : 8, width, height, false);
    layout.compression = fourBit ? kBmpRle4 : kBmpRle8;
    const int entries = fourBit ? 16 : 256;
    for (int i = 0; i < entries; ++i) {
        // Entry 0 is not black, so black for unreached pixels is our own doing.
        layout.palette.push_back(PaletteColour(i + 1));
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int index = topRowFirst[y][x];
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            if (index < 0) {
                fixture.ourChoice[at] = true;
            } else {
                fixture.expected[at] = PaletteColour(index + 1);
            }
        }
    }
    layout.pixelData = stream.bytes;
    fixture.file = WriteBmp(layout);
    return fixture;
}

} // namespace

std::vector<VariantFixture> MakeVariantFixtures() {
    std::vector<VariantFixture> all;
    // Palettes: each depth, each header that carries one, short palettes.
    all.push_back(PaletteFixture("1bit_w13", 40, 1, 13, 5, 2, 0, 2));
    all.push_back(PaletteFixture("1bit_v5_one_entry", 124, 1, 32, 3, 1, 1, 2));
    all.push_back(PaletteFixture("4bit_w9", 40, 4, 9, 4, 16, 0, 16));
    all.push_back(PaletteFixture("4bit_os2v2_short_header", 16, 4, 10, 3, 16, 0, 16));
    all.back().imageMagickDiffers =
        "it refuses 16-byte headers (reads a compression field past them)";
    all.push_back(PaletteFixture("4bit_palette_of_5", 40, 4, 11, 3, 5, 5, 16));
    all.push_back(PaletteFixture("8bit_w5", 40, 8, 5, 3, 256, 0, 256));
    all.push_back(PaletteFixture("8bit_w6_palette_of_20_gap", 40, 8, 6, 4, 20, 20, 30, false, 6));
    all.push_back(PaletteFixture("8bit_w7_top_down_v4", 108, 8, 7, 3, 256, 0, 256, true));
    all.push_back(PaletteFixture("8bit_os2v1", 12, 8, 7, 3, 256, 0, 256));
    all.push_back(PaletteFixture("8bit_os2v1_palette_of_10", 12, 8, 8, 2, 10, 0, 10));
    all.back().imageMagickDiffers = "it always reads a full palette from 12-byte headers";
    all.push_back(PaletteFixture("8bit_os2v2", 64, 8, 8, 3, 256, 0, 256));
    all.back().imageMagickDiffers = "it reads 3-byte palette entries after 64-byte headers, not 4";
    // 24 bits: each row padding, each header size, top-down.
    all.push_back(TrueColourFixture("24bit_w1", 40, 1, 3));
    all.push_back(TrueColourFixture("24bit_w2", 40, 2, 3));
    all.push_back(TrueColourFixture("24bit_w3", 40, 3, 3));
    all.push_back(TrueColourFixture("24bit_w4", 40, 4, 3));
    all.push_back(TrueColourFixture("24bit_top_down", 40, 5, 4, true));
    all.push_back(TrueColourFixture("24bit_os2v1", 12, 5, 3));
    all.push_back(TrueColourFixture("24bit_os2v2_short_header", 16, 5, 3));
    all.back().imageMagickDiffers =
        "it refuses 16-byte headers (reads a compression field past them)";
    all.push_back(TrueColourFixture("24bit_52", 52, 5, 3));
    all.push_back(TrueColourFixture("24bit_56", 56, 5, 3));
    all.push_back(TrueColourFixture("24bit_os2v2", 64, 5, 3));
    all.push_back(TrueColourFixture("24bit_v4", 108, 5, 3));
    all.push_back(TrueColourFixture("24bit_v5_top_down", 124, 6, 3, true));
    // 32 and 16 bits, default layouts and BITFIELDS.
    const std::uint32_t rgb888[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    const std::uint32_t bgr888[4] = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u};
    const std::uint32_t rgb101010[4] = {0x3FF00000u, 0x000FFC00u, 0x000003FFu, 0xC0000000u};
    const std::uint32_t rgb233[4] = {0x00000003u, 0x0000001Cu, 0x000000E0u, 0xFF000000u};
    const std::uint32_t rgb555[4] = {0x7C00u, 0x03E0u, 0x001Fu, 0};
    const std::uint32_t rgb565[4] = {0xF800u, 0x07E0u, 0x001Fu, 0};
    const std::uint32_t rgb444[4] = {0x0F00u, 0x00F0u, 0x000Fu, 0};
    const std::uint32_t rgb664[4] = {0xFC00u, 0x03F0u, 0x000Fu, 0};
    const std::uint32_t rgb1_5_10[4] = {0x8000u, 0x7C00u, 0x03FFu, 0};
    all.push_back(MaskedFixture("32bit", 40, 32, 0, rgb888, 3, 3, false, 0xA5000000u));
    all.push_back(MaskedFixture("32bit_v5_top_down", 124, 32, 0, rgb888, 4, 2, true, 0x5A000000u));
    all.push_back(MaskedFixture("32bit_fields_bgr", 40, 32, 3, bgr888, 3, 2, false, 0x81000000u));
    all.push_back(MaskedFixture("32bit_fields_10_10_10_v4", 108, 32, 3, rgb101010, 5, 3, true, 0));
    all.push_back(
        MaskedFixture("32bit_fields_2_3_3_56", 56, 32, 3, rgb233, 6, 2, false, 0x1234FF00u));
    all.push_back(MaskedFixture("16bit_555_w3", 40, 16, 0, rgb555, 3, 3, false, 0x8000u));
    all.push_back(MaskedFixture("16bit_555_top_down_v4", 108, 16, 0, rgb555, 4, 3, true, 0));
    all.push_back(MaskedFixture("16bit_fields_565_w5", 40, 16, 3, rgb565, 5, 3, false, 0));
    all.push_back(MaskedFixture("16bit_fields_444_52", 52, 16, 3, rgb444, 4, 4, false, 0xF000u));
    all.push_back(MaskedFixture("16bit_fields_664_56", 56, 16, 3, rgb664, 3, 2, false, 0));
    all.push_back(MaskedFixture("16bit_fields_1_5_10_v5", 124, 16, 3, rgb1_5_10, 6, 2, false, 0));
    // Run lengths: runs, literals of each padding, deltas, early end of line and of bitmap.
    {
        RleStream s{{}, false};
        s.Run(3, 1);
        s.Literal({2, 3, 4}); // odd: one pad byte
        s.EndOfLine();
        s.Run(2, 5);
        s.Delta(2, 1); // to x 4 of the third row
        s.Run(2, 6);
        s.EndOfLine();
        s.Literal({7, 8, 9, 10});
        s.EndOfBitmap();
        all.push_back(RleFixture("rle8_delta_early_ends", 40, false, 6,
                                 {{7, 8, 9, 10, -1, -1},
                                  {-1, -1, -1, -1, 6, 6},
                                  {5, 5, -1, -1, -1, -1},
                                  {1, 1, 1, 2, 3, 4}},
                                 s));
    }
    {
        RleStream s{{}, false};
        s.Run(5, 200);
        s.EndOfBitmap(); // the two rows above stay unreached
        all.push_back(
            RleFixture("rle8_early_end_of_bitmap_v4", 108, false, 5,
                       {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {200, 200, 200, 200, 200}}, s));
    }
    {
        RleStream s{{}, false};
        s.Literal({9, 8, 7, 6, 5}); // full rows, each ended by end of line
        s.EndOfLine();
        s.Run(4, 3);
        s.Run(1, 4);
        s.EndOfLine();
        s.EndOfBitmap();
        all.push_back(
            RleFixture("rle8_full_rows", 40, false, 5, {{3, 3, 3, 3, 4}, {9, 8, 7, 6, 5}}, s));
    }
    {
        RleStream s{{}, true};
        s.Run(4, 0x12);
        s.Literal({3, 4, 5}); // two bytes, no pad
        s.EndOfLine();
        s.Literal({5, 6, 7, 8, 9}); // three bytes, one pad byte
        s.EndOfLine();
        s.Delta(3, 0);
        s.Run(1, 0xA0);
        s.Literal({11, 12, 13});
        s.EndOfBitmap();
        all.push_back(RleFixture(
            "rle4_delta_literals", 40, true, 7,
            {{-1, -1, -1, 10, 11, 12, 13}, {5, 6, 7, 8, 9, -1, -1}, {1, 2, 1, 2, 3, 4, 5}}, s));
    }
    {
        RleStream s{{}, true};
        s.Run(3, 0xF0);
        s.Delta(1, 1);
        s.Run(2, 0x77);
        s.EndOfBitmap();
        all.push_back(RleFixture(
            "rle4_v5_delta_up", 124, true, 6,
            {{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, 7, 7}, {15, 0, 15, -1, -1, -1}}, s));
    }
    return all;
}
