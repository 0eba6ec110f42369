// The 16-colour image of the program's icon: the nearest classic colour, the
// image's bytes at the offsets the icon format fixes, and the 32-bit image
// read back out of an icon file as icotool stores it.
#include "byte_writer.h"
#include "ico_file.h"
#include "sixteen_colour_icon.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 32;
constexpr std::size_t kPalette = 40;                        // after the bitmap header
constexpr std::size_t kColourRows = kPalette + 16 * 4;      // after the palette
constexpr std::size_t kMaskRows = kColourRows + kSide * 16; // after 32 rows of 16 bytes
constexpr std::size_t kImageBytes = kMaskRows + kSide * 4;  // after 32 rows of 4 bytes

std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + i);
    }
    return value;
}

TEST(SixteenColourIcon, EachColourBecomesTheNearestOfTheClassicSixteen) {
    for (std::size_t i = 0; i < kClassicPalette.size(); ++i) {
        EXPECT_EQ(NearestClassicColour(kClassicPalette[i]), static_cast<int>(i));
    }
    const struct {
        Rgb colour;
        int index;
    } cases[] = {
        {{200, 30, 40}, 9},    // red, not dark red
        {{96, 96, 96}, 8},     // dark grey, not black
        {{160, 160, 160}, 7},  // as near light grey as dark grey: the lower index
        {{0, 0, 200}, 12},     // blue
        {{250, 240, 30}, 11},  // yellow
        {{20, 100, 110}, 6},   // dark cyan
        {{230, 220, 235}, 15}, // white
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NearestClassicColour(c.colour), c.index)
            << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue);
    }
}

TEST(SixteenColourIcon, ImageHoldsHeaderPaletteColourRowsAndMaskBottomUp) {
    std::vector<IconPixel> pixels(kSide * kSide, IconPixel{{0, 0, 120}, 255}); // dark blue, 4
    pixels[0] = {{255, 10, 0}, 255};                                           // top left: red, 9
    pixels[1] = {{255, 255, 255}, kOpaqueAlpha - 1};                           // transparent
    pixels[kSide * kSide - 1] = {{255, 255, 255}, kOpaqueAlpha}; // bottom right: white
    pixels[kSide * (kSide - 1) + 8] = {{0, 0, 0}, 0};            // bottom row, ninth
    const IcoImage image = EncodeSixteenColourImage(kSide, pixels);

    EXPECT_EQ(image.width, kSide);
    EXPECT_EQ(image.height, kSide);
    EXPECT_EQ(image.colourCount, 16);
    EXPECT_EQ(image.planes, 1);
    EXPECT_EQ(image.bitCount, 4);
    const std::vector<std::uint8_t>& bytes = image.bytes;
    ASSERT_EQ(bytes.size(), kImageBytes);
    EXPECT_EQ(Read(bytes, 0, 4), 40u);
    EXPECT_EQ(Read(bytes, 4, 4), 32u);
    EXPECT_EQ(Read(bytes, 8, 4), 64u); // colour rows and mask together
    EXPECT_EQ(Read(bytes, 12, 2), 1u);
    EXPECT_EQ(Read(bytes, 14, 2), 4u);
    EXPECT_EQ(Read(bytes, 16, 4), 0u); // uncompressed
    EXPECT_EQ(Read(bytes, 20, 4), kImageBytes - kColourRows);
    EXPECT_EQ(Read(bytes, 32, 4), 16u); // colours used

    // Entries are blue, green, red, zero: entry 3 is dark yellow, entry 7 light grey.
    EXPECT_EQ(
        std::vector<std::uint8_t>(bytes.begin() + kPalette + 12, bytes.begin() + kPalette + 16),
        (std::vector<std::uint8_t>{0, 128, 128, 0}));
    EXPECT_EQ(Read(bytes, kPalette + 7 * 4, 4), 0x00C0C0C0u);

    EXPECT_EQ(bytes[kColourRows + 31 * 16], 0x90); // the top row is stored last; transparent is 0
    EXPECT_EQ(bytes[kColourRows + 31 * 16 + 1], 0x44);
    EXPECT_EQ(bytes[kColourRows + 15], 0x4F); // bottom row first, left pixel in the high nibble
    EXPECT_EQ(bytes[kColourRows + 4], 0x04);

    std::vector<std::uint8_t> mask(kSide * 4, 0);
    mask[1] = 0x80;      // bottom row, ninth pixel: the desktop shows through
    mask[31 * 4] = 0x40; // top row, second pixel
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + kMaskRows, bytes.end()), mask);
}

// A 32 x 32, 32-bit image as icotool stores it: header, rows of blue, green,
// red, alpha bottom row first, then a mask.
std::vector<std::uint8_t> TrueColourBitmap() {
    std::vector<std::uint8_t> out;
    for (std::uint32_t field : {40u, 32u, 64u}) {
        PutLittleEndian(out, field, 4);
    }
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 32, 2);
    out.resize(40, 0);
    for (int row = kSide - 1; row >= 0; --row) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t bgra[] = {static_cast<std::uint8_t>(x), 50,
                                         static_cast<std::uint8_t>(row), 200};
            out.insert(out.end(), bgra, bgra + 4);
        }
    }
    out.resize(out.size() + kSide * 4, 0);
    return out;
}

TEST(SixteenColourIcon, TrueColourImageIsReadBackOutOfItsIconFile) {
    IcoImage small{16, 16, 0, 1, 32, std::vector<std::uint8_t>(20, 7)};
    IcoImage large{32, 32, 0, 1, 32, TrueColourBitmap()};
    const std::vector<std::uint8_t> file = EncodeIco({small, large});
    EXPECT_EQ(Read(file, 6 + 16 + 12, 4), 6u + 2 * 16 + 20); // the second image's offset

    std::vector<IcoImage> images;
    ASSERT_TRUE(ReadIco(file, images));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].bytes, small.bytes);
    EXPECT_EQ(images[1].bitCount, 32);
    std::vector<IconPixel> pixels;
    ASSERT_TRUE(DecodeIconImage32(images[1].bytes, kSide, pixels));
    const IconPixel& pixel = pixels[3 * kSide + 5]; // row 3 from the top, column 5
    EXPECT_EQ(pixel.colour.red, 3);
    EXPECT_EQ(pixel.colour.green, 50);
    EXPECT_EQ(pixel.colour.blue, 5);
    EXPECT_EQ(pixel.alpha, 200);
    EXPECT_FALSE(DecodeIconImage32(images[0].bytes, kSide, pixels));
    EXPECT_FALSE(DecodeIconImage32(large.bytes, 16, pixels));

    std::vector<std::uint8_t> cursor = file;
    cursor[2] = 2;
    std::vector<std::uint8_t> outside = file;
    outside[6 + 16 + 8] += 1; // the second image one byte longer than the file
    for (const auto& bad :
         {cursor, outside, std::vector<std::uint8_t>(file.begin(), file.begin() + 30)}) {
        EXPECT_FALSE(ReadIco(bad, images));
        EXPECT_TRUE(images.empty());
    }
}

} // namespace
