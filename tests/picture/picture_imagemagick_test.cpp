// Our decoder against an independent one: ImageMagick's convert decodes every
// variant file, and both must agree on every pixel the format defines.
// We widen a channel of b bits by round(v * 255 / max). ImageMagick widens
// channels narrower than 8 bits by shifting v to the top (4-bit white becomes
// 240), sometimes replicating bits below and sometimes rounding one down on the
// way to 8 bits: so its value's top b bits, or those of its value + 1, give v,
// and ours must be the scaled v. Wider channels may differ by 1.
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::vector<std::uint8_t> ConvertToRgb(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const std::string command = "/usr/bin/convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return bytes;
    }
    std::uint8_t buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    pclose(pipe);
    return bytes;
}

// Does our channel value `ours` agree with ImageMagick's `theirs` for a channel `bits` wide?
bool Agrees(int ours, int theirs, int bits) {
    if (bits == 8) {
        return ours == theirs;
    }
    if (bits > 8) {
        return std::abs(ours - theirs) <= 1;
    }
    const int max = (1 << bits) - 1;
    for (const int value : {theirs >> (8 - bits), (theirs + 1) >> (8 - bits)}) {
        if (value <= max && ours == (value * 510 + max) / (2 * max)) {
            return true;
        }
    }
    return false;
}

class ImageMagickAgrees : public testing::TestWithParam<VariantFixture> {};

TEST_P(ImageMagickAgrees, OnEveryDefinedPixel) {
    const VariantFixture& fixture = GetParam();
    if (fixture.imageMagickDiffers != nullptr) {
        GTEST_SKIP() << "ImageMagick is no reference here: " << fixture.imageMagickDiffers;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("tembrolis_im_" + std::to_string(getpid()) + "_" + fixture.name + ".bmp"))
            .string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(fixture.file.data(), 1, fixture.file.size(), file);
    std::fclose(file);
    const std::vector<std::uint8_t> theirs = ConvertToRgb(path);
    std::remove(path.c_str());
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(fixture.width) * fixture.height * 3)
        << "ImageMagick did not decode the file";

    Picture* picture = DecodePicture(fixture.file.data(), fixture.file.size());
    ASSERT_NE(picture, nullptr);
    int wrong = 0;
    for (int y = 0; y < fixture.height && wrong < 5; ++y) {
        for (int x = 0; x < fixture.width && wrong < 5; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * fixture.width + x;
            if (fixture.ourChoice[at]) {
                continue;
            }
            const Rgb ours = DecodedPixel(*picture, x, y);
            const int mine[3] = {ours.red, ours.green, ours.blue};
            for (int c = 0; c < 3; ++c) {
                if (!Agrees(mine[c], theirs[at * 3 + c], fixture.channelBits[c])) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << " from top) channel " << c
                                  << ": ours " << mine[c] << ", ImageMagick "
                                  << +theirs[at * 3 + c];
                    ++wrong;
                }
            }
        }
    }
    FreePicture(picture);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, ImageMagickAgrees, testing::ValuesIn(MakeVariantFixtures()),
                         [](const testing::TestParamInfo<VariantFixture>& param) {
                             return param.param.name;
                         });

} // namespace
