// The copy handed to the reference decoder: for every variant, our decoder
// reads in it each pixel the fixture defines as the fixture expects it, and
// each pixel the original left open as palette entry 0; a file with no open
// pixel comes back byte for byte.
#include "bmp_format.h"
#include "defined_copy.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

namespace {

bool SameColour(Rgb a, Rgb b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Palette entry 0 as the file holds it: blue, green, red after the info header
// (whose size, at most 124, the first two of its four bytes hold).
Rgb FirstPaletteEntry(const std::vector<std::uint8_t>& file) {
    const std::size_t headerSize = file[kFileInfoHeader] | file[kFileInfoHeader + 1] << 8;
    const std::size_t at = kFileInfoHeader + headerSize;
    return Rgb{file[at + 2], file[at + 1], file[at]};
}

TEST(DefinedCopy, KeepsEveryDefinedPixelAndGivesEveryOpenOneEntryZero) {
    for (const VariantFixture& fixture : MakeVariantFixtures()) {
        SCOPED_TRACE(fixture.name);
        const DefinedCopy copy = MakeDefinedCopy(fixture.file);
        ASSERT_EQ(copy.failure, "");
        bool open = false;
        for (const bool ours : fixture.ourChoice) {
            open = open || ours;
        }
        if (!open) {
            EXPECT_TRUE(copy.file == fixture.file);
            continue;
        }
        EXPECT_FALSE(copy.file == fixture.file);
        Picture* picture = DecodePicture(copy.file.data(), copy.file.size());
        ASSERT_NE(picture, nullptr);
        const Rgb entryZero = FirstPaletteEntry(fixture.file);
        for (int y = 0; y < fixture.height; ++y) {
            for (int x = 0; x < fixture.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * fixture.width + x;
                const Rgb want = fixture.ourChoice[at] ? entryZero : fixture.expected[at];
                EXPECT_TRUE(SameColour(DecodedPixel(*picture, x, y), want))
                    << "pixel (" << x << ", " << y << " from top)";
            }
        }
        FreePicture(picture);
    }
}

} // namespace
