// Every variant picture decodes to exactly the pixels it was written with, in
// the layout OpenGL reads: bottom row first, rows padded to 4 bytes with zeros;
// with the plain row kernels and with the SIMD ones.
#include "bmp_kernel_choice.h"
#include "bmp_writer.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <tuple>

namespace {

class VariantDecode : public testing::TestWithParam<std::tuple<VariantFixture, RowPath>> {
  protected:
    void SetUp() override {
        if (!UseRowPath(std::get<1>(GetParam()))) {
            GTEST_SKIP() << "this processor has no " << RowPathName(std::get<1>(GetParam()));
        }
    }
    // Back to the best kernels there are, for the tests that follow.
    void TearDown() override { UseBestRowPath(); }
};

TEST_P(VariantDecode, GivesThePixelsWritten) {
    const VariantFixture& fixture = std::get<0>(GetParam());
    Picture* picture = DecodePicture(fixture.file.data(), fixture.file.size());
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, fixture.width);
    ASSERT_EQ(picture->height, fixture.height);
    int wrong = 0;
    for (int y = 0; y < fixture.height && wrong < 5; ++y) {
        for (int x = 0; x < fixture.width && wrong < 5; ++x) {
            const Rgb want = fixture.expected[static_cast<std::size_t>(y) * fixture.width + x];
            const Rgb got = DecodedPixel(*picture, x, y);
            if (got.red != want.red || got.green != want.green || got.blue != want.blue) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << " from top): got " << +got.red
                              << "," << +got.green << "," << +got.blue << " want " << +want.red
                              << "," << +want.green << "," << +want.blue;
                ++wrong;
            }
        }
    }
    const std::size_t rowBytes = DecodedRowBytes(*picture);
    for (int row = 0; row < picture->height; ++row) {
        for (std::size_t i = static_cast<std::size_t>(picture->width) * 3; i < rowBytes; ++i) {
            EXPECT_EQ(picture->pixels[row * rowBytes + i], 0) << "padding of row " << row;
        }
    }
    FreePicture(picture);
}

INSTANTIATE_TEST_SUITE_P(
    AllVariants, VariantDecode,
    testing::Combine(testing::ValuesIn(MakeVariantFixtures()), testing::ValuesIn(kEveryRowPath)),
    [](const testing::TestParamInfo<std::tuple<VariantFixture, RowPath>>& param) {
        return std::get<0>(param.param).name + "_" + RowPathName(std::get<1>(param.param));
    });

// An RLE8 file of width x height pixels with the runs of `rle` and a palette
// of `colours` entries, each made by `entry`; a palette shorter than 256 is
// named in colorsUsed.
template <typename Entry>
std::vector<std::uint8_t> Rle8File(int width, int height, const RleStream& rle, int colours,
                                   Entry entry) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 8;
    layout.compression = kBmpRle8;
    layout.colorsUsed = colours < 256 ? static_cast<std::uint32_t>(colours) : 0;
    for (int i = 0; i < colours; ++i) {
        layout.palette.push_back(entry(i));
    }
    layout.pixelData = rle.bytes;
    return WriteBmp(layout);
}

// Run-length pictures whose runs and literals end on the very last byte of the
// picture (4 pixels wide: no row padding), in each way the decoder stores them:
// runs of up to eight and more pixels, literal stretches in blocks of eight and
// one by one (at the end of the file). It writes in blocks that may reach past
// a stretch's last pixel; nothing of that may show, and ASan sees any write past
// the picture's memory.
TEST(RunLengthEnds, WholeBlocksLeaveNoTrace) {
    const int width = 4;
    for (const bool literalLast : {false, true}) {
        SCOPED_TRACE(literalLast ? "literal last" : "run last");
        RleStream rle;
        rle.Run(3, 1); // bottom row: a run, then
        rle.Run(9, 2); // one past the row's end
        rle.EndOfLine();
        rle.Literal({3, 4, 5}); // row 2: a literal with bytes after it in the file
        rle.Run(1, 6);
        rle.EndOfLine();
        if (literalLast) { // top row: a literal near the end of the file
            rle.Literal({7, 8, 9, 10});
        } else {
            rle.Run(4, 11);
        }
        rle.EndOfBitmap();
        const std::vector<std::uint8_t> file = Rle8File(width, 3, rle, 12, [](int i) {
            return Rgb{static_cast<std::uint8_t>(i * 20), 100, static_cast<std::uint8_t>(i)};
        });
        PictureFailure failure;
        Picture* picture = DecodePicture(file.data(), file.size(), failure);
        ASSERT_NE(picture, nullptr) << static_cast<int>(failure.error) << " " << failure.what;
        const int want[3][4] = {
            {literalLast ? 7 : 11, literalLast ? 8 : 11, literalLast ? 9 : 11,
             literalLast ? 10 : 11},
            {3, 4, 5, 6},
            {1, 1, 1, 2},
        };
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb got = DecodedPixel(*picture, x, y);
                EXPECT_EQ(got.red, want[y][x] * 20) << x << ", " << y;
                EXPECT_EQ(got.blue, want[y][x]) << x << ", " << y;
            }
        }
        FreePicture(picture);
    }
}

// Long RLE8 literal stretches are decoded by the 8-bit row kernel: on both row
// paths, a stretch that fills a row, one that is cut off at the row's end, and
// one followed by a run.
TEST(RunLengthLiterals, LongStretchesGiveTheirPixelsOnBothPaths) {
    const int width = 40;
    std::vector<int> first;
    std::vector<int> cut;
    std::vector<int> mixed;
    for (int i = 0; i < width; ++i) {
        first.push_back((i * 7 + 3) & 255);
        mixed.push_back((i * 11 + 1) & 255);
    }
    for (int i = 0; i < width + 9; ++i) {
        cut.push_back((i * 13 + 5) & 255);
    }
    mixed.resize(33);
    RleStream rle;
    rle.Literal(first);
    rle.EndOfLine();
    rle.Literal(cut); // nine pixels past the row's end are dropped
    rle.EndOfLine();
    rle.Literal(mixed);
    rle.Run(7, 200);
    rle.EndOfBitmap();
    const std::vector<std::uint8_t> file = Rle8File(width, 3, rle, 256, [](int i) {
        return Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0x55),
                   static_cast<std::uint8_t>(255 - i)};
    });
    for (const RowPath path : kEveryRowPath) {
        if (!UseRowPath(path)) {
            continue;
        }
        SCOPED_TRACE(RowPathName(path));
        Picture* picture = DecodePicture(file.data(), file.size());
        ASSERT_NE(picture, nullptr);
        for (int x = 0; x < width; ++x) {
            const int want[3] = {mixed.size() > static_cast<std::size_t>(x) ? mixed[x] : 200,
                                 cut[x], first[x]}; // top row first
            for (int y = 0; y < 3; ++y) {
                const Rgb got = DecodedPixel(*picture, x, y);
                EXPECT_EQ(got.red, want[y]) << x << ", " << y;
                EXPECT_EQ(got.green, want[y] ^ 0x55) << x << ", " << y;
                EXPECT_EQ(got.blue, 255 - want[y]) << x << ", " << y;
            }
        }
        FreePicture(picture);
    }
    UseBestRowPath();
}

// Runs and literal stretches longer than one SIMD block (64 pixels), cut at a
// row's end, after a delta, and a stretch whose end is near the file's: every
// path gives the same bytes as the plain stores (which the variant pictures
// check pixel by pixel), and reads nothing past the file (an exactly sized
// block, for ASan).
TEST(RunLengthPaths, LongRunsAndStretchesAgreeWithThePlainStores) {
    const int width = 200;
    std::vector<int> stretch;
    for (int i = 0; i < 100; ++i) {
        stretch.push_back((i * 37 + 11) & 255);
    }
    RleStream rle;
    rle.Run(130, 200);    // bottom row: a run of three blocks,
    rle.Literal(stretch); // a stretch of which 70 fit,
    rle.Run(255, 7);      // a run of which none fit
    rle.EndOfLine();
    rle.Literal(stretch); // a full block and a short one,
    rle.Run(65, 98);      // one pixel more than a block
    rle.EndOfLine();
    rle.Delta(10, 0); // top row: ten pixels passed over,
    rle.Run(64, 99);  // exactly one block,
    rle.Run(3, 1);
    rle.Literal(std::vector<int>(stretch.begin(), stretch.begin() + 67)); // then the file ends
    rle.EndOfBitmap();
    const std::vector<std::uint8_t> written = Rle8File(width, 3, rle, 256, [](int i) {
        return Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3 + 1),
                   static_cast<std::uint8_t>(255 - i)};
    });
    auto* file = static_cast<std::uint8_t*>(std::malloc(written.size()));
    std::memcpy(file, written.data(), written.size());
    ASSERT_TRUE(UseRowPath(RowPath::Plain));
    Picture* plain = DecodePicture(file, written.size());
    ASSERT_NE(plain, nullptr);
    const std::size_t bytes = DecodedRowBytes(*plain) * 3;
    // Each picture kept until the end, so that none is decoded into memory that
    // still holds an earlier one's pixels.
    std::vector<Picture*> pictures;
    for (const RowPath path : kEveryRowPath) {
        if (!UseRowPath(path)) {
            continue;
        }
        SCOPED_TRACE(RowPathName(path));
        pictures.push_back(DecodePicture(file, written.size()));
        ASSERT_NE(pictures.back(), nullptr);
        for (std::size_t i = 0; i < bytes; ++i) {
            ASSERT_EQ(pictures.back()->pixels[i], plain->pixels[i]) << "byte " << i;
        }
    }
    for (Picture* picture : pictures) {
        FreePicture(picture);
    }
    const struct {
        int x, yFromTop, index;
    } kWant[] = {{0, 2, 200}, {199, 2, 4}, {99, 1, 90},   {164, 1, 98}, {170, 1, 0},
                 {5, 0, 0},   {10, 0, 99}, {143, 0, 149}, {150, 0, 0}};
    for (const auto& want : kWant) {
        const Rgb got = DecodedPixel(*plain, want.x, want.yFromTop);
        EXPECT_EQ(got.green, want.index == 0 ? 0 : (want.index * 3 + 1) & 255)
            << want.x << ", " << want.yFromTop;
    }
    FreePicture(plain);
    std::free(file);
    UseBestRowPath();
}

// Rows longer than the decoder hands its row decoders at once (64 KiB of pixel
// data): each row is decoded in spans, and every pixel must still land in its
// place, at each depth and in both row orders.
TEST(LongRows, DecodeInSpans) {
    const struct {
        int bitCount;
        int width;
        bool topDown;
    } cases[] = {
        {1, 600001, false}, {4, 140001, true},  {8, 70001, false},
        {24, 30001, true},  {32, 20001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, width " << c.width);
        const int height = 2;
        std::vector<std::uint32_t> values;
        for (int i = 0; i < c.width * height; ++i) {
            const std::uint32_t v = static_cast<std::uint32_t>(i) * 2654435761u >> 7;
            values.push_back(c.bitCount <= 8 ? v & ((1u << c.bitCount) - 1) : v & 0xFFFFFFu);
        }
        BmpLayout layout;
        layout.width = c.width;
        layout.height = c.topDown ? -height : height;
        layout.bitCount = static_cast<std::uint16_t>(c.bitCount);
        if (c.bitCount <= 8) {
            for (int i = 0; i < (1 << c.bitCount); ++i) {
                layout.palette.push_back(
                    Rgb{static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)});
            }
        }
        layout.pixelData = PackRows(c.width, height, c.bitCount, values, c.topDown);
        const std::vector<std::uint8_t> file = WriteBmp(layout);
        Picture* picture = DecodePicture(file.data(), file.size());
        ASSERT_NE(picture, nullptr);
        int wrong = 0;
        for (int y = 0; y < height && wrong < 5; ++y) {
            for (int x = 0; x < c.width && wrong < 5; ++x) {
                const std::uint32_t v = values[static_cast<std::size_t>(y) * c.width + x];
                const Rgb want =
                    c.bitCount <= 8
                        ? Rgb{static_cast<std::uint8_t>(v), 7, static_cast<std::uint8_t>(255 - v)}
                        : Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v)};
                const Rgb got = DecodedPixel(*picture, x, y);
                if (got.red != want.red || got.green != want.green || got.blue != want.blue) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                    ++wrong;
                }
            }
        }
        FreePicture(picture);
    }
}

// The pixel cap: 2^25 pixels decode, one row more does not. 1-bit pictures keep
// the files small.
TEST(PictureCap, AllowsTwoTo25PixelsAndNoMore) {
    for (const int rows : {4096, 4097}) {
        BmpLayout layout;
        layout.width = 8192;
        layout.height = rows;
        layout.bitCount = 1;
        layout.palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
        layout.pixelData.assign(static_cast<std::size_t>(8192 / 8) * rows, 0x80);
        const std::vector<std::uint8_t> file = WriteBmp(layout);
        Picture* picture = DecodePicture(file.data(), file.size());
        if (rows == 4096) {
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(DecodedPixel(*picture, 0, 0).red, 255);
            EXPECT_EQ(DecodedPixel(*picture, 8191, 4095).red, 0);
        } else {
            EXPECT_EQ(picture, nullptr);
        }
        FreePicture(picture);
    }
}

// The build's own 24-bit writer (it writes the default pictures) and our
// decoder agree, at every row padding.
TEST(BuildWriter, RoundTripsThroughTheDecoder) {
    for (int width = 1; width <= 4; ++width) {
        SCOPED_TRACE(width);
        const int height = 3;
        std::vector<Rgb> pixels;
        for (int i = 0; i < width * height; ++i) {
            pixels.push_back(Rgb{static_cast<std::uint8_t>(i * 20),
                                 static_cast<std::uint8_t>(200 - i),
                                 static_cast<std::uint8_t>(i * 7 + 1)});
        }
        const std::vector<std::uint8_t> file = EncodeBmp24(width, height, pixels);
        Picture* picture = DecodePicture(file.data(), file.size());
        ASSERT_NE(picture, nullptr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb& want = pixels[static_cast<std::size_t>(y) * width + x];
                const Rgb got = DecodedPixel(*picture, x, y);
                EXPECT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue)
                    << x << ", " << y;
            }
        }
        FreePicture(picture);
    }
}

} // namespace
