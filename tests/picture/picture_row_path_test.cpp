// The row kernels that come in a plain and a SIMD version (24-bit, 32-bit,
// 8-bit palette, and the in-place swap), on every length around the SIMD step
// (16 pixels): each gives red-green-blue, writes nothing
// past its pixels and reads nothing past them (the buffers are exactly sized
// heap blocks, so ASan sees any stray access). Then whole wide pictures,
// bottom-up and top-down, through the decoder on each path.
#include "bmp_kernel_choice.h"
#include "bmp_rows.h"
#include "bmp_rows_avx512.h"
#include "bmp_rows_ssse3.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kLongestRow = 70; // four steps and a tail of six
constexpr std::uint8_t kGuard = 0xEE;    // what must stay past a kernel's output

// Bytes that differ from pixel to pixel and from channel to channel.
std::uint8_t SourceByte(std::size_t i) {
    return static_cast<std::uint8_t>(i * 29 + 7 + (i >> 3));
}

// The 0xRRGGBB colour of palette entry i in the wide 8-bit pictures.
std::uint32_t PaletteRgb(unsigned i) {
    return (i * 0x10307u + 0x405060u) & 0xFFFFFFu;
}

// An exactly sized heap block.
struct Block {
    explicit Block(std::size_t size)
        : bytes(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size))) {}
    ~Block() { std::free(bytes); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    std::uint8_t* bytes;
};

class RowKernelPaths : public testing::TestWithParam<RowPath> {
  protected:
    void SetUp() override {
        kernels = PlainRowKernels();
        if (GetParam() == RowPath::Ssse3 && !Ssse3RowKernels(kernels)) {
            GTEST_SKIP() << "this processor has no SSSE3";
        }
        if (GetParam() == RowPath::Avx512 && !Avx512RowKernels(kernels)) {
            GTEST_SKIP() << "this processor has no AVX-512 with VBMI";
        }
    }
    RowKernels kernels;
};

TEST_P(RowKernelPaths, GiveRedGreenBlueAndStayInTheirRows) {
    const PixelTables tables{};
    for (std::int32_t count = 0; count <= kLongestRow; ++count) {
        SCOPED_TRACE(count);
        const std::size_t n = static_cast<std::size_t>(count);
        for (const int sourceBytes : {3, 4}) {
            Block source(n * sourceBytes);
            for (std::size_t i = 0; i < n * sourceBytes; ++i) {
                source.bytes[i] = SourceByte(i);
            }
            std::vector<std::uint8_t> target(n * 3 + 16, kGuard);
            (sourceBytes == 3 ? kernels.bgr24 : kernels.bgrx32)(source.bytes, target.data(), count,
                                                                tables);
            for (std::size_t x = 0; x < n; ++x) {
                for (std::size_t c = 0; c < 3; ++c) {
                    ASSERT_EQ(target[x * 3 + c], SourceByte(x * sourceBytes + 2 - c))
                        << sourceBytes << "-byte pixel " << x << " channel " << c;
                }
            }
            for (std::size_t i = n * 3; i < target.size(); ++i) {
                ASSERT_EQ(target[i], kGuard) << "written past the row at " << i;
            }
        }
        // Palette indices: every entry has its own colour.
        PixelTables palette{};
        for (unsigned i = 0; i < 256; ++i) {
            palette.palette[i][0] = static_cast<std::uint8_t>(i);
            palette.palette[i][1] = static_cast<std::uint8_t>(i * 5 + 1);
            palette.palette[i][2] = static_cast<std::uint8_t>(255 - i);
        }
        FillPalettePlanes(palette);
        Block indices(n);
        for (std::size_t i = 0; i < n; ++i) {
            indices.bytes[i] = SourceByte(i);
        }
        std::vector<std::uint8_t> rgb(n * 3 + 16, kGuard);
        kernels.palette8(indices.bytes, rgb.data(), count, palette);
        for (std::size_t x = 0; x < n; ++x) {
            const std::uint8_t i = SourceByte(x);
            ASSERT_EQ(rgb[x * 3], i) << "pixel " << x;
            ASSERT_EQ(rgb[x * 3 + 1], static_cast<std::uint8_t>(i * 5 + 1)) << "pixel " << x;
            ASSERT_EQ(rgb[x * 3 + 2], static_cast<std::uint8_t>(255 - i)) << "pixel " << x;
        }
        for (std::size_t i = n * 3; i < rgb.size(); ++i) {
            ASSERT_EQ(rgb[i], kGuard) << "written past the row at " << i;
        }
        Block inPlace(n * 3);
        for (std::size_t i = 0; i < n * 3; ++i) {
            inPlace.bytes[i] = SourceByte(i);
        }
        kernels.swapRedBlue(inPlace.bytes, count);
        for (std::size_t x = 0; x < n; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                ASSERT_EQ(inPlace.bytes[x * 3 + c], SourceByte(x * 3 + 2 - c)) << "pixel " << x;
            }
        }
    }
}

// Rows long enough for the wide kernels' aligned blocks, with the output at
// every offset from a cache line: into a buffer of their own, and where the
// file's rows were read into the picture, 24-bit ones swapped where they are
// and 32-bit ones packed towards the front from the same first byte.
TEST_P(RowKernelPaths, ConvertLongRowsAtEveryAlignmentAndInPlace) {
    const PixelTables tables{};
    constexpr std::size_t kLine = 64;
    for (const std::int32_t count : {3, 70, 130, 257}) {
        const std::size_t n = static_cast<std::size_t>(count);
        std::vector<std::uint8_t> source(n * 4);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = SourceByte(i);
        }
        for (std::size_t offset = 0; offset < kLine; ++offset) {
            for (const int sourceBytes : {3, 4}) {
                for (const bool inPlace : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << count << " pixels of " << sourceBytes << " bytes at offset "
                                 << offset << (inPlace ? ", in place" : ""));
                    std::vector<std::uint8_t> buffer(n * 4 + 2 * kLine + kLine, kGuard);
                    std::uint8_t* line =
                        buffer.data() +
                        (kLine - reinterpret_cast<std::uintptr_t>(buffer.data()) % kLine);
                    std::uint8_t* target = line + offset;
                    const std::uint8_t* from = source.data();
                    if (inPlace) {
                        std::memcpy(target, source.data(), n * sourceBytes);
                        from = target;
                    }
                    if (sourceBytes == 3 && inPlace) {
                        kernels.swapRedBlue(target, count);
                    } else {
                        (sourceBytes == 3 ? kernels.bgr24 : kernels.bgrx32)(from, target, count,
                                                                            tables);
                    }
                    for (std::size_t x = 0; x < n; ++x) {
                        for (std::size_t c = 0; c < 3; ++c) {
                            ASSERT_EQ(target[x * 3 + c], SourceByte(x * sourceBytes + 2 - c))
                                << "pixel " << x << " channel " << c;
                        }
                    }
                    const std::uint8_t* end = target + n * (inPlace ? sourceBytes : 3);
                    for (const std::uint8_t* at = buffer.data(); at < buffer.data() + buffer.size();
                         ++at) {
                        if (at < target || at >= end) {
                            ASSERT_EQ(*at, kGuard) << "written outside at " << (at - target);
                        }
                    }
                }
            }
        }
    }
}

// Whole pictures wide enough for several SIMD steps, with every row padding:
// the decoder must use the path's kernels for the rows and still clear the
// padding and put the rows in order.
TEST_P(RowKernelPaths, DecodeWidePictures) {
    ASSERT_TRUE(UseRowPath(GetParam()));
    for (const int bitCount : {8, 24, 32}) {
        for (const int width : {16, 33, 50, 67}) {
            for (const bool topDown : {false, true}) {
                SCOPED_TRACE(testing::Message() << bitCount << " bits, width " << width
                                                << (topDown ? ", top down" : ""));
                const int height = 3;
                std::vector<std::uint32_t> values;
                for (int i = 0; i < width * height; ++i) {
                    values.push_back(static_cast<std::uint32_t>(i) * 2654435761u & 0xFFFFFFu);
                }
                BmpLayout layout;
                layout.width = width;
                layout.height = topDown ? -height : height;
                layout.bitCount = static_cast<std::uint16_t>(bitCount);
                std::vector<std::uint32_t> written = values;
                if (bitCount == 8) { // indices into a palette of the same colours
                    for (std::uint32_t& value : written) {
                        value &= 0xFF;
                    }
                    for (unsigned i = 0; i < 256; ++i) {
                        const std::uint32_t rgb = PaletteRgb(i);
                        layout.palette.push_back(Rgb{static_cast<std::uint8_t>(rgb >> 16),
                                                     static_cast<std::uint8_t>(rgb >> 8),
                                                     static_cast<std::uint8_t>(rgb)});
                    }
                    for (std::uint32_t& value : values) {
                        value = PaletteRgb(value & 0xFF);
                    }
                }
                layout.pixelData = PackRows(width, height, bitCount, written, topDown);
                // Junk in the file's row padding, which must not reach the picture.
                const std::size_t used = static_cast<std::size_t>(width) * bitCount / 8;
                const std::size_t stride = (used + 3) & ~std::size_t{3};
                for (std::size_t at = 0; at < layout.pixelData.size(); ++at) {
                    if (at % stride >= used) {
                        layout.pixelData[at] = 0xCC;
                    }
                }
                const std::vector<std::uint8_t> file = WriteBmp(layout);
                Picture* picture = DecodePicture(file.data(), file.size());
                ASSERT_NE(picture, nullptr);
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const std::uint32_t want = values[static_cast<std::size_t>(y) * width + x];
                        const Rgb got = DecodedPixel(*picture, x, y);
                        ASSERT_EQ(got.red, want >> 16 & 0xFF) << x << ", " << y;
                        ASSERT_EQ(got.green, want >> 8 & 0xFF) << x << ", " << y;
                        ASSERT_EQ(got.blue, want & 0xFF) << x << ", " << y;
                    }
                    const std::size_t rowBytes = DecodedRowBytes(*picture);
                    for (std::size_t i = static_cast<std::size_t>(width) * 3; i < rowBytes; ++i) {
                        ASSERT_EQ(picture->pixels[y * rowBytes + i], 0) << "padding of row " << y;
                    }
                }
                FreePicture(picture);
            }
        }
    }
    UseBestRowPath();
}

INSTANTIATE_TEST_SUITE_P(EveryPath, RowKernelPaths, testing::ValuesIn(kEveryRowPath),
                         [](const testing::TestParamInfo<RowPath>& param) {
                             return std::string(RowPathName(param.param));
                         });

} // namespace
