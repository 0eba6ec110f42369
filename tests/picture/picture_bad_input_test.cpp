// Files the decoder must refuse: each gives null, with no read outside the
// buffer (the buffers are exactly as long as the file, so ASan sees any over-read).
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Offsets of the fields of a file with a 40-byte info header.
constexpr std::size_t kOffBits = 10;
constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kWidth = 18;
constexpr std::size_t kHeight = 22;
constexpr std::size_t kPlanes = 26;
constexpr std::size_t kBitCount = 28;
constexpr std::size_t kCompression = 30;
constexpr std::size_t kColorsUsed = 46;
constexpr std::size_t kMasksAfterHeader = 54;

BmpLayout Spec24(int width, int height) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    layout.pixelData.assign(stride * height, 0x40);
    return layout;
}

std::vector<std::uint8_t> Good24() {
    return WriteBmp(Spec24(4, 3));
}

std::vector<std::uint8_t> Good8() {
    BmpLayout layout;
    layout.width = 4;
    layout.height = 2;
    layout.bitCount = 8;
    layout.palette.assign(256, Colour{1, 2, 3});
    layout.pixelData.assign(8, 7);
    return WriteBmp(layout);
}

// 4 x 2 RLE8: one run per row, each ended, then end of bitmap.
std::vector<std::uint8_t> GoodRle8() {
    BmpLayout layout;
    layout.width = 4;
    layout.height = 2;
    layout.bitCount = 8;
    layout.compression = 1;
    layout.palette.assign(256, Colour{1, 2, 3});
    layout.pixelData = {4, 9, 0, 0, 4, 9, 0, 0, 0, 1};
    return WriteBmp(layout);
}

// 2 x 2, 16 bits, 5-6-5 masks after a 40-byte header.
std::vector<std::uint8_t> Good565() {
    BmpLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.bitCount = 16;
    layout.compression = 3;
    layout.masks[0] = 0xF800;
    layout.masks[1] = 0x07E0;
    layout.masks[2] = 0x001F;
    layout.pixelData.assign(8, 0x5A);
    return WriteBmp(layout);
}

std::vector<std::uint8_t> Good64(std::uint32_t compression, std::uint16_t bitCount) {
    BmpLayout layout = Spec24(2, 2);
    layout.headerSize = 64;
    layout.bitCount = bitCount;
    layout.compression = compression;
    return WriteBmp(layout);
}

std::vector<std::uint8_t> With(std::vector<std::uint8_t> file, std::size_t at, std::uint32_t value,
                               int bytes = 4) {
    Patch(file, at, value, bytes);
    return file;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> file, std::size_t size) {
    file.resize(size);
    return file;
}

struct BadInput {
    std::string name;
    std::vector<std::uint8_t> file;
};

std::vector<BadInput> BadInputs() {
    const std::vector<std::uint8_t> good24 = Good24();
    const std::vector<std::uint8_t> good8 = Good8();
    const std::vector<std::uint8_t> rle8 = GoodRle8();
    const std::vector<std::uint8_t> good565 = Good565();
    const std::vector<std::uint8_t> os2v1 = WriteBmp([] {
        BmpLayout layout = Spec24(2, 2);
        layout.headerSize = 12;
        return layout;
    }());
    const std::uint32_t size24 = static_cast<std::uint32_t>(good24.size());
    std::vector<BadInput> bad = {
        // Magic and truncated headers.
        {"empty", {}},
        {"magic_only", {'B', 'M'}},
        {"wrong_magic", With(good24, 0, 'B' | 'A' << 8, 2)},
        {"file_header_only", Cut(good24, 14)},
        {"info_header_cut", Cut(good24, 40)},
        {"os2v1_header_cut", Cut(os2v1, 20)},
        // Sizes.
        {"width_zero", With(good24, kWidth, 0)},
        {"width_negative", With(good24, kWidth, static_cast<std::uint32_t>(-4))},
        {"height_zero", With(good24, kHeight, 0)},
        {"height_int_min", With(good24, kHeight, static_cast<std::uint32_t>(INT_MIN))},
        {"os2v1_width_zero", With(os2v1, kWidth, 0, 2)},
        {"size_overflows_32_bits", With(With(good24, kWidth, 0x7FFFFFFF), kHeight, 0x7FFFFFFF)},
        {"size_overflows_top_down", With(With(good24, kWidth, 0x10000), kHeight, 0xFFFF0000u)},
        {"over_pixel_cap_65536_squared", With(With(good24, kWidth, 65536), kHeight, 65536)},
        {"pixels_truncated", Cut(good24, size24 - 12 + 11)}, // last row one byte short
        {"huge_claim_little_data", With(With(good24, kWidth, 4096), kHeight, 4096)},
        // Header fields.
        {"header_size_zero", With(good24, kHeaderSize, 0)},
        {"header_size_41", With(good24, kHeaderSize, 41)},
        {"header_size_huge", With(good24, kHeaderSize, 0xFFFFFFFFu)},
        {"header_size_past_file", With(good24, kHeaderSize, 124)},
        {"planes_zero", With(good24, kPlanes, 0, 2)},
        {"planes_two", With(good24, kPlanes, 2, 2)},
        {"bit_count_0", With(good24, kBitCount, 0, 2)},
        {"bit_count_2", With(good24, kBitCount, 2, 2)},
        {"bit_count_15", With(good24, kBitCount, 15, 2)},
        {"bit_count_48", With(good24, kBitCount, 48, 2)},
        // Compression.
        {"jpeg", With(good24, kCompression, 4)},
        {"png", With(good24, kCompression, 5)},
        {"alpha_bitfields", With(good565, kCompression, 6)},
        {"compression_huge", With(good24, kCompression, 0x80000000u)},
        {"os2_huffman", Good64(3, 1)},
        {"os2_rle24", Good64(4, 24)},
        {"rle8_on_4_bits", With(rle8, kBitCount, 4, 2)},
        {"rle4_on_8_bits", With(rle8, kCompression, 2)},
        {"rle8_top_down", With(rle8, kHeight, static_cast<std::uint32_t>(-2))},
        {"rle8_cut_in_run", Cut(rle8, rle8.size() - 9)},
        {"rle8_ends_rows_ahead", Cut(rle8, rle8.size() - 6)},
        {"rle8_cut_in_delta",
         [&] {
             std::vector<std::uint8_t> f = Cut(rle8, rle8.size() - 10);
             f.insert(f.end(), {0, 2, 1});
             return f;
         }()},
        {"rle8_cut_in_literal",
         [&] {
             std::vector<std::uint8_t> f = Cut(rle8, rle8.size() - 10);
             f.insert(f.end(), {0, 5, 1, 2, 3});
             return f;
         }()},
        {"bitfields_on_24_bits", With(good24, kCompression, 3)},
        {"bitfields_on_8_bits", With(good8, kCompression, 3)},
        // Masks.
        {"mask_zero", With(good565, kMasksAfterHeader, 0)},
        {"mask_not_contiguous", With(good565, kMasksAfterHeader, 0xF0F0)},
        {"masks_overlap", With(good565, kMasksAfterHeader, 0xFFE0)},
        {"mask_past_16_bits", With(good565, kMasksAfterHeader, 0x1F800)},
        {"masks_cut",
         [&] {
             std::vector<std::uint8_t> f = Cut(good565, kMasksAfterHeader + 6);
             return With(f, kOffBits, kMasksAfterHeader);
         }()},
        // Palette.
        {"palette_cut",
         [&] {
             std::vector<std::uint8_t> f = Cut(good8, 54 + 4 * 100);
             return With(f, kOffBits, 54 + 4 * 50);
         }()},
        {"short_palette_count_cut",
         [&] {
             std::vector<std::uint8_t> f = With(Cut(good8, 54 + 4 * 20), kColorsUsed, 21);
             return With(f, kOffBits, 54 + 4 * 10);
         }()},
        // Where the pixels are.
        {"offbits_at_file_end", With(good24, kOffBits, size24)},
        {"offbits_past_file", With(good24, kOffBits, 0xFFFFFFF0u)},
        {"rle8_offbits_past_file",
         With(rle8, kOffBits, static_cast<std::uint32_t>(rle8.size()) + 2)},
        {"offbits_into_headers", With(good24, kOffBits, 10)},
    };
    return bad;
}

TEST(BadInput, EveryBadFileGivesNull) {
    EXPECT_EQ(DecodePicture(nullptr, 0), nullptr);
    for (const BadInput& input : BadInputs()) {
        SCOPED_TRACE(input.name);
        // An exactly sized heap copy, so that reading one byte past it is caught.
        unsigned char* copy =
            static_cast<unsigned char*>(std::malloc(input.file.empty() ? 1 : input.file.size()));
        std::copy(input.file.begin(), input.file.end(), copy);
        Picture* picture = DecodePicture(copy, input.file.size());
        EXPECT_EQ(picture, nullptr);
        FreePicture(picture);
        std::free(copy);
    }
}

// The bases of the table decode, so each bad case fails for its own fault.
TEST(BadInput, TheFilesItIsMadeFromDecode) {
    for (const std::vector<std::uint8_t>& file :
         {Good24(), Good8(), GoodRle8(), Good565(), Good64(0, 1), Good64(0, 24)}) {
        Picture* picture = DecodePicture(file.data(), file.size());
        EXPECT_NE(picture, nullptr);
        FreePicture(picture);
    }
}

} // namespace
