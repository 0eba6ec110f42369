// Files the decoder must refuse: each gives null and the reason of its own
// check, with no read outside the buffer (the buffers are exactly as long as
// the file, so ASan sees any over-read).
#include "bmp_format.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Offsets in the file of the fields of a file with a 40-byte info header.
constexpr std::size_t kOffBits = kFileOffBits;
// The info header opens with its own size, so this offset is also where the header itself starts.
constexpr std::size_t kHeaderSize = kFileInfoHeader;
// The 12-byte header has its width at this offset too, but only 2 bytes wide, which is why the
// os2v1 case patches 2 bytes here.
constexpr std::size_t kWidth = kFileInfoHeader + kInfoWidth;
constexpr std::size_t kHeight = kFileInfoHeader + kInfoHeight;
// Planes and bit count are neighbouring 16-bit fields: a patch to either must pass 2 as its byte
// count, since 4 bytes written here would overwrite the bit count as well.
constexpr std::size_t kPlanes = kFileInfoHeader + kInfoPlanes;
constexpr std::size_t kBitCount = kFileInfoHeader + kInfoBitCount;
constexpr std::size_t kCompression = kFileInfoHeader + kInfoCompression;
constexpr std::size_t kColorsUsed = kFileInfoHeader + kInfoColorsUsed;
// The same position as kPalette: after a 40-byte header a file holds either its masks or its
// palette from here on.
constexpr std::size_t kMasksAfterHeader = kFileInfoHeader + kInfoMasks;
// Where the palette starts after a 40-byte header.
constexpr std::size_t kPalette = kFileInfoHeader + kInfoHeaderBytes;

// The layout of a width x height uncompressed 24-bit picture with a 40-byte
// header, every byte of its rows (padding too) 0x40: a dark grey.
BmpLayout Grey24BitLayout(int width, int height) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    // Rounds the row up to a multiple of 4 bytes: width 2 gives 6 + 3 = 9, cut down to 8, and
    // width 4 gives 12 with no padding. Height must be positive, as it multiplies an unsigned
    // size.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    layout.pixelData.assign(stride * height, 0x40);
    return layout;
}

std::vector<std::uint8_t> Good24() {
    return WriteBmp(Grey24BitLayout(4, 3));
}

// Two rows of 4 one-byte indices need no padding, so 8 bytes are the whole picture. Index 7 lies
// well inside the full palette of 256 entries.
std::vector<std::uint8_t> Good8() {
    BmpLayout layout;
    layout.width = 4;
    layout.height = 2;
    layout.bitCount = 8;
    layout.palette.assign(256, Rgb{1, 2, 3});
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
    layout.palette.assign(256, Rgb{1, 2, 3});
    // By pairs: run of 4 pixels of index 9, end of line, the same again for the second row, then
    // end of bitmap. The cuts in BadInputs count back from the end of these 10 bytes, so a change
    // here moves every one of them.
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

// A 64-byte header gives compression numbers meanings of their own: 3 is Huffman and 4 is RLE24,
// where other headers have colour masks and JPEG. The 2 x 2 rows of 24-bit data, 16 bytes, are
// more than a 1-bit picture of that size needs.
std::vector<std::uint8_t> Good64(std::uint32_t compression, std::uint16_t bitCount) {
    BmpLayout layout = Grey24BitLayout(2, 2);
    layout.headerSize = 64;
    layout.bitCount = bitCount;
    layout.compression = compression;
    return WriteBmp(layout);
}

// Takes the file by value, so the base stays intact for the next case and calls can be nested to
// change two fields. The default of 4 bytes suits 32-bit fields only.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> file, std::size_t at, std::uint32_t value,
                               int bytes = 4) {
    Patch(file, at, value, bytes);
    return file;
}

// The size must not exceed the file's, because resize would then append zeros instead of cutting.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> file, std::size_t size) {
    file.resize(size);
    return file;
}

struct BadInput {
    std::string name;
    std::vector<std::uint8_t> file;
    PictureError error; // the reason it must give
    const char* what;   // and the field or part it names (null: none)
};

using E = PictureError;

// Each case starts from a base file and changes as little as it can, so that one check alone
// should refuse it. Where a cut would also trip another check, a second patch moves the pixel
// offset out of the way.
std::vector<BadInput> BadInputs() {
    // The size cases patch this file. 65536 x 65536 is 2^32 pixels, which would wrap to 0 in 32
    // bits, and 0xFFFF0000 is the height -65536, giving the same product for a top-down picture.
    // 4096 x 4096 is only 2^24 pixels, under the cap of 2^25, so that case must fail for its
    // missing data instead.
    const std::vector<std::uint8_t> good24 = Good24();
    const std::vector<std::uint8_t> good8 = Good8();
    // Cutting 9 bytes leaves a lone count of 4 without its index. Cutting 6 leaves 4, 9, 0, 0: the
    // first row is complete and the second has no commands at all.
    const std::vector<std::uint8_t> rle8 = GoodRle8();
    // Its red mask is the one patched: 0xA800 has gaps between its bits, 0xFFE0 also covers the
    // green bits 0x07E0, and 0x1F800 sets bit 16, outside a 16-bit pixel.
    const std::vector<std::uint8_t> good565 = Good565();
    const std::vector<std::uint8_t> os2v1 = WriteBmp([] {
        BmpLayout layout = Grey24BitLayout(2, 2);
        layout.headerSize = 12;
        return layout;
    }());
    // 14 + 40 bytes of headers and three rows of 12 make 90. A claimed header size of 124 would
    // need 138 bytes, so it is a known size that runs past the file.
    const std::uint32_t size24 = static_cast<std::uint32_t>(good24.size());
    std::vector<BadInput> bad = {
        // Magic and truncated headers.
        {"empty", {}, E::NotBmp, nullptr},
        {"magic_only", {'B', 'M'}, E::Truncated, "header"},
        {"wrong_magic", With(good24, 0, 'B' | 'A' << 8, 2), E::NotBmp, nullptr},
        {"file_header_only", Cut(good24, 14), E::Truncated, "header"},
        {"info_header_cut", Cut(good24, 40), E::Truncated, "header"},
        {"os2v1_header_cut", Cut(os2v1, 20), E::Truncated, "header"},
        // Sizes.
        {"width_zero", With(good24, kWidth, 0), E::BadHeader, "width"},
        {"width_negative", With(good24, kWidth, static_cast<std::uint32_t>(-4)), E::BadHeader,
         "width"},
        {"height_zero", With(good24, kHeight, 0), E::BadHeader, "height"},
        {"height_int_min", With(good24, kHeight, static_cast<std::uint32_t>(INT_MIN)), E::BadHeader,
         "height"},
        {"os2v1_width_zero", With(os2v1, kWidth, 0, 2), E::BadHeader, "width"},
        {"size_overflows_32_bits", With(With(good24, kWidth, 0x7FFFFFFF), kHeight, 0x7FFFFFFF),
         E::TooLarge, "pixels"},
        {"size_overflows_top_down", With(With(good24, kWidth, 0x10000), kHeight, 0xFFFF0000u),
         E::TooLarge, "pixels"},
        {"over_pixel_cap_65536_squared", With(With(good24, kWidth, 65536), kHeight, 65536),
         E::TooLarge, "pixels"},
        {"pixels_truncated", Cut(good24, size24 - 12 + 11), E::Truncated,
         "pixels"}, // last row one byte short
        {"huge_claim_little_data", With(With(good24, kWidth, 4096), kHeight, 4096), E::Truncated,
         "pixels"},
        // Header fields.
        {"header_size_zero", With(good24, kHeaderSize, 0), E::Unsupported, "header size"},
        {"header_size_41", With(good24, kHeaderSize, 41), E::Unsupported, "header size"},
        {"header_size_huge", With(good24, kHeaderSize, 0xFFFFFFFFu), E::Unsupported, "header size"},
        {"header_size_past_file", With(good24, kHeaderSize, 124), E::Truncated, "header"},
        {"planes_zero", With(good24, kPlanes, 0, 2), E::BadHeader, "planes"},
        {"planes_two", With(good24, kPlanes, 2, 2), E::BadHeader, "planes"},
        {"bit_count_0", With(good24, kBitCount, 0, 2), E::Unsupported, "bit count"},
        {"bit_count_2", With(good24, kBitCount, 2, 2), E::Unsupported, "bit count"},
        {"bit_count_15", With(good24, kBitCount, 15, 2), E::Unsupported, "bit count"},
        {"bit_count_48", With(good24, kBitCount, 48, 2), E::Unsupported, "bit count"},
        // Compression.
        {"jpeg", With(good24, kCompression, 4), E::Unsupported, "compression"},
        {"png", With(good24, kCompression, 5), E::Unsupported, "compression"},
        {"alpha_bitfields", With(good565, kCompression, 6), E::Unsupported, "compression"},
        {"compression_huge", With(good24, kCompression, 0x80000000u), E::Unsupported,
         "compression"},
        {"os2_huffman", Good64(3, 1), E::Unsupported, "compression"},
        {"os2_rle24", Good64(4, 24), E::Unsupported, "compression"},
        {"rle8_on_4_bits", With(rle8, kBitCount, 4, 2), E::BadHeader,
         "bit count for its run lengths"},
        {"rle4_on_8_bits", With(rle8, kCompression, 2), E::BadHeader,
         "bit count for its run lengths"},
        {"rle8_top_down", With(rle8, kHeight, static_cast<std::uint32_t>(-2)), E::BadHeader,
         "height for run lengths"},
        {"rle8_cut_in_run", Cut(rle8, rle8.size() - 9), E::BadRle, "run-length data"},
        {"rle8_ends_rows_ahead", Cut(rle8, rle8.size() - 6), E::BadRle, "run-length data"},
        {"rle8_cut_in_delta",
         [&] {
             // Removes the whole stream, then puts in a delta that has its x step but lacks its y
             // step.
             std::vector<std::uint8_t> f = Cut(rle8, rle8.size() - 10);
             f.insert(f.end(), {0, 2, 1});
             return f;
         }(),
         E::BadRle, "run-length data"},
        {"rle8_cut_in_literal",
         [&] {
             // A literal that announces 5 indices, of which only 3 follow.
             std::vector<std::uint8_t> f = Cut(rle8, rle8.size() - 10);
             f.insert(f.end(), {0, 5, 1, 2, 3});
             return f;
         }(),
         E::BadRle, "run-length data"},
        {"bitfields_on_24_bits", With(good24, kCompression, 3), E::BadHeader,
         "bit count for colour masks"},
        {"bitfields_on_8_bits", With(good8, kCompression, 3), E::BadHeader,
         "bit count for colour masks"},
        // Masks.
        {"mask_zero", With(good565, kMasksAfterHeader, 0), E::BadHeader, "colour mask"},
        {"mask_not_contiguous", With(good565, kMasksAfterHeader, 0xA800), E::BadHeader,
         "colour mask"},
        {"masks_overlap", With(good565, kMasksAfterHeader, 0xFFE0), E::BadHeader,
         "overlapping colour mask"},
        {"mask_past_16_bits", With(good565, kMasksAfterHeader, 0x1F800), E::BadHeader,
         "colour mask"},
        {"masks_cut",
         [&] {
             // Leaves one and a half of the three 4-byte masks.
             std::vector<std::uint8_t> f = Cut(good565, kMasksAfterHeader + 6);
             // The cut file ends before the old pixel offset, so the offset is moved back inside
             // it; otherwise the case could be refused for its pixels instead of its masks.
             return With(f, kOffBits, kMasksAfterHeader);
         }(),
         E::Truncated, "colour masks"},
        // Palette.
        {"palette_cut",
         [&] {
             // Keeps 100 of the 256 palette entries.
             std::vector<std::uint8_t> f = Cut(good8, kPalette + 4 * 100);
             // Points at entry 50, inside the cut file, so that the offset does not lie past the
             // end and the palette is what runs out.
             return With(f, kOffBits, kPalette + 4 * 50);
         }(),
         E::Truncated, "palette"},
        {"short_palette_count_cut",
         [&] {
             // The count asks for 21 entries where 20 are left, one too many, so a count taken
             // from the header is checked just as the full 256 are.
             std::vector<std::uint8_t> f = With(Cut(good8, kPalette + 4 * 20), kColorsUsed, 21);
             return With(f, kOffBits, kPalette + 4 * 10);
         }(),
         E::Truncated, "palette"},
        // Where the pixels are.
        {"offbits_at_file_end", With(good24, kOffBits, size24), E::Truncated, "pixels"},
        {"offbits_past_file", With(good24, kOffBits, 0xFFFFFFF0u), E::Truncated, "pixels"},
        {"rle8_offbits_past_file",
         With(rle8, kOffBits, static_cast<std::uint32_t>(rle8.size()) + 2), E::Truncated, "pixels"},
        {"offbits_into_headers", With(good24, kOffBits, 10), E::BadHeader, "pixel data offset"},
    };
    return bad;
}

TEST(BadInput, EveryBadFileGivesNullForItsOwnReason) {
    // One object serves every call, so a reason left over from the previous file shows up:
    // magic_only names "header", and wrong_magic right after it must set the name back to null.
    PictureFailure failure;
    EXPECT_EQ(DecodePicture(nullptr, 0, failure), nullptr);
    EXPECT_EQ(failure.error, PictureError::NotBmp);
    for (const BadInput& input : BadInputs()) {
        SCOPED_TRACE(input.name);
        // An exactly sized heap copy, so that reading one byte past it is caught.
        unsigned char* copy =
            static_cast<unsigned char*>(std::malloc(input.file.empty() ? 1 : input.file.size()));
        // The empty file still gets a block of one byte, because malloc(0) may return null and the
        // null pointer has its own check above. The size passed to the decoder stays 0.
        std::copy(input.file.begin(), input.file.end(), copy);
        Picture* picture = DecodePicture(copy, input.file.size(), failure);
        EXPECT_EQ(picture, nullptr);
        EXPECT_EQ(failure.error, input.error);
        // EXPECT_STREQ takes two null pointers as equal and a null against any text as different,
        // so cases without a name need no branch.
        EXPECT_STREQ(failure.what, input.what);
        // The checks above are EXPECT, not ASSERT, so a failing case still reaches both frees and
        // the loop goes on to the remaining files.
        FreePicture(picture);
        std::free(copy);
    }
}

// The bases of the table decode, so each bad case fails for its own fault.
TEST(BadInput, TheFilesItIsMadeFromDecode) {
    // The two 64-byte files with compression 0 have the same depths as os2_huffman and os2_rle24,
    // which shows that those are refused for their compression and not for header size or depth.
    for (const std::vector<std::uint8_t>& file :
         {Good24(), Good8(), GoodRle8(), Good565(), Good64(0, 1), Good64(0, 24)}) {
        PictureFailure failure;
        Picture* picture = DecodePicture(file.data(), file.size(), failure);
        EXPECT_NE(picture, nullptr);
        EXPECT_EQ(failure.error, PictureError::None);
        FreePicture(picture);
    }
}

// The words a user reads for each reason, with the field and value filled in.
TEST(BadInput, EachReasonReadsAsALine) {
    const struct {
        // Reason, name and number in that order. The number is an errno when a file cannot be read
        // and no text is given, otherwise the value or count that some of the lines show.
        PictureFailure failure;
        const char* text;
    } cases[] = {
        {{E::Unreadable, nullptr, ENOENT}, "No such file or directory"},
        {{E::Unreadable, "not a regular file", 0}, "not a regular file"},
        {{E::NotBmp, nullptr, 0}, "not a BMP picture"},
        {{E::BadHeader, "planes", 2}, "a damaged BMP picture (planes 2)"},
        {{E::Unsupported, "header size", 20},
         "not a BMP picture this show can read (header size 20)"},
        {{E::Truncated, "pixels", 0}, "cut short before the end of its pixels"},
        {{E::TooLarge, "pixels", 67108864}, "too large to show (67108864 pixels)"},
        {{E::BadRle, "run-length data", 0}, "its run-length data ends before the picture does"},
        {{E::NoMemory, "bytes", 1000}, "not enough memory for its 1000 bytes"},
    };
    for (const auto& c : cases) {
        // Longer than any line in the table, so the comparison sees the full text.
        char text[160];
        DescribePictureFailure(c.failure, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // Cut to fit, and terminated.
    char small[8];
    // Index 3 is the "planes 2" line; an entry inserted before it would change the text expected
    // below.
    DescribePictureFailure(cases[3].failure, small, sizeof small);
    // Seven characters and the terminator fill the 8 bytes exactly.
    EXPECT_STREQ(small, "a damag");
}

} // namespace
