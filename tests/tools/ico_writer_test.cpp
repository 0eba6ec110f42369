// The icon writer's bytes, read back at the offsets the icon format fixes.
#include "ico_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | bytes.at(at + i);
    }
    return value;
}

constexpr std::size_t kImage = 22;                   // after directory and entry
constexpr std::size_t kPalette = kImage + 40;        // after the bitmap header
constexpr std::size_t kColourBits = kPalette + 64;   // after 16 palette entries
constexpr std::size_t kMaskBits = kColourBits + 512; // after 32 rows of 16 bytes

IconImage PlainImage() {
    IconImage image{};
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        image.palette[i] = {v, static_cast<std::uint8_t>(v + 100),
                            static_cast<std::uint8_t>(v + 200)};
    }
    image.pixels.fill(7);
    return image;
}

TEST(IcoWriter, DirectoryAndHeaderDescribeOne32x32ImageWith16Colours) {
    const std::vector<std::uint8_t> bytes = EncodeIcon(PlainImage());
    ASSERT_EQ(bytes.size(), 766u);
    EXPECT_EQ(Read(bytes, 0, 2), 0u);  // reserved
    EXPECT_EQ(Read(bytes, 2, 2), 1u);  // an icon, not a cursor
    EXPECT_EQ(Read(bytes, 4, 2), 1u);  // one image
    EXPECT_EQ(bytes[6], 32);           // width
    EXPECT_EQ(bytes[7], 32);           // height
    EXPECT_EQ(bytes[8], 16);           // colours
    EXPECT_EQ(Read(bytes, 10, 2), 1u); // planes
    EXPECT_EQ(Read(bytes, 12, 2), 4u); // bits per pixel
    EXPECT_EQ(Read(bytes, 14, 4), 766u - kImage);
    EXPECT_EQ(Read(bytes, 18, 4), kImage);

    EXPECT_EQ(Read(bytes, kImage, 4), 40u);
    EXPECT_EQ(Read(bytes, kImage + 4, 4), 32u);
    EXPECT_EQ(Read(bytes, kImage + 8, 4), 64u); // colour bits and mask together
    EXPECT_EQ(Read(bytes, kImage + 12, 2), 1u);
    EXPECT_EQ(Read(bytes, kImage + 14, 2), 4u);
    EXPECT_EQ(Read(bytes, kImage + 16, 4), 0u); // uncompressed

    // Palette entries are blue, green, red, zero; entry 3 is red 3, green 103, blue 203.
    EXPECT_EQ(
        std::vector<std::uint8_t>(bytes.begin() + kPalette + 12, bytes.begin() + kPalette + 16),
        (std::vector<std::uint8_t>{203, 103, 3, 0}));
}

TEST(IcoWriter, RowsRunBottomUpWithTheLeftPixelInTheHighNibbleAndTheTopMaskBit) {
    IconImage image = PlainImage();
    image.pixels[0] = 9;                           // top row, leftmost
    image.pixels[1] = 5;                           // top row, second
    image.pixels[31 * 32 + 31] = kIconTransparent; // bottom row, rightmost
    image.pixels[31 * 32 + 8] = kIconTransparent;  // bottom row, ninth
    const std::vector<std::uint8_t> bytes = EncodeIcon(image);

    EXPECT_EQ(bytes[kColourBits + 31 * 16], 0x95); // the top row is stored last
    EXPECT_EQ(bytes[kColourBits + 15], 0x70);      // transparent pixels are colour 0
    EXPECT_EQ(bytes[kColourBits + 4], 0x07);
    EXPECT_EQ(bytes[kColourBits + 16], 0x77);

    std::vector<std::uint8_t> expectedMask(128, 0);
    expectedMask[3] = 0x01; // bottom row comes first; a set bit lets the desktop through
    expectedMask[1] = 0x80;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + kMaskBits, bytes.end()), expectedMask);
}

} // namespace
