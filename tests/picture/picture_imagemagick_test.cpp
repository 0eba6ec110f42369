// Our decoder against an independent one: ImageMagick's convert decodes every
// variant file, and both must agree on every pixel the format defines.
// convert gets a copy of the file with nothing left undefined (defined_copy.h):
// indices past the palette replaced, pixels a run-length stream skips given
// runs of their own. It changes no pixel the format defines, our decoder still
// reads the original, and the comparison skips only the pixels the fixture
// marks as our own choice; the copy is wholly defined, so convert refusing it
// is a failure like any wrong pixel.
// We widen a channel of b bits by round(v * 255 / max). ImageMagick widens
// channels narrower than 8 bits by shifting v to the top (4-bit white becomes
// 240), sometimes replicating bits below and sometimes rounding one down on the
// way to 8 bits: so its value's top b bits, or those of its value + 1, give v,
// and ours must be the scaled v. Wider channels may differ by 1.
#include "defined_copy.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kImageMagick = "/usr/bin/convert";
constexpr int kMismatchesShown = 5;

// What a reference decoder gave: 8-bit red, green, blue, top row first, and
// what it wrote on its error output.
struct ReferenceOutput {
    std::vector<std::uint8_t> rgb;
    std::string said;
};

// Runs `program FILE -depth 8 rgb:-` on `file`, the way convert is asked.
ReferenceOutput RunReference(const std::string& program, const std::vector<std::uint8_t>& file,
                             const std::string& name) {
    ReferenceOutput output;
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("tembrolis_reference_" + std::to_string(getpid()) + "_" + name + ".bmp"))
            .string();
    const std::string saidPath = path + ".err";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::string command =
        "'" + program + "' '" + path + "' -depth 8 rgb:- 2>'" + saidPath + "'";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        std::uint8_t buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.rgb.insert(output.rgb.end(), buffer, buffer + got);
        }
        pclose(pipe);
    }
    std::ifstream said(saidPath);
    output.said.assign(std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::remove(saidPath.c_str());
    return output;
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

bool HasOurChoice(const VariantFixture& fixture) {
    for (const bool ours : fixture.ourChoice) {
        if (ours) {
            return true;
        }
    }
    return false;
}

// Our decoding of the fixture's file against `program`'s decoding of its fully
// defined copy, on every pixel that is not the fixture's own choice.
testing::AssertionResult AgreesOnEveryDefinedPixel(const VariantFixture& fixture,
                                                   const std::string& program) {
    const DefinedCopy copy = MakeDefinedCopy(fixture.file);
    if (!copy.failure.empty()) {
        return testing::AssertionFailure() << "no fully defined copy: " << copy.failure;
    }
    if (!HasOurChoice(fixture) && copy.file != fixture.file) {
        return testing::AssertionFailure() << "the copy of a fully defined file differs from it";
    }
    const ReferenceOutput theirs = RunReference(program, copy.file, fixture.name);
    const std::size_t pixels = static_cast<std::size_t>(fixture.width) * fixture.height;
    if (theirs.rgb.size() != pixels * 3) {
        return testing::AssertionFailure()
               << program << " refused the fully defined copy (" << theirs.rgb.size()
               << " bytes for " << pixels << " pixels): " << theirs.said;
    }
    Picture* picture = DecodePicture(fixture.file.data(), fixture.file.size());
    if (picture == nullptr) {
        return testing::AssertionFailure() << "our decoder refused the file";
    }
    testing::AssertionResult result = testing::AssertionSuccess();
    int wrong = 0;
    for (int y = 0; y < fixture.height && wrong < kMismatchesShown; ++y) {
        for (int x = 0; x < fixture.width && wrong < kMismatchesShown; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * fixture.width + x;
            if (fixture.ourChoice[at]) {
                continue;
            }
            const Rgb ours = DecodedPixel(*picture, x, y);
            const int mine[3] = {ours.red, ours.green, ours.blue};
            for (int c = 0; c < 3; ++c) {
                if (!Agrees(mine[c], theirs.rgb[at * 3 + c], fixture.channelBits[c])) {
                    if (wrong == 0) {
                        result = testing::AssertionFailure();
                    }
                    result << "\npixel (" << x << ", " << y << " from top) channel " << c
                           << ": ours " << mine[c] << ", " << program << " "
                           << +theirs.rgb[at * 3 + c];
                    ++wrong;
                }
            }
        }
    }
    FreePicture(picture);
    return result;
}

class ImageMagickAgrees : public testing::TestWithParam<VariantFixture> {};

TEST_P(ImageMagickAgrees, OnEveryDefinedPixel) {
    const VariantFixture& fixture = GetParam();
    if (fixture.imageMagickDiffers != nullptr) {
        GTEST_SKIP() << "ImageMagick is no reference here: " << fixture.imageMagickDiffers;
    }
    EXPECT_TRUE(AgreesOnEveryDefinedPixel(fixture, kImageMagick));
}

INSTANTIATE_TEST_SUITE_P(AllVariants, ImageMagickAgrees, testing::ValuesIn(MakeVariantFixtures()),
                         [](const testing::TestParamInfo<VariantFixture>& param) {
                             return param.param.name;
                         });

// A reference that decodes nothing stands for one that refuses a file. The
// file it gets is always fully defined (a fixture with undefined pixels gets
// its copy), so the refusal is a failure, never a pass or a skip.
TEST(ImageMagickAgreesCheck, FailsWhenTheReferenceRefusesAFullyDefinedFile) {
    for (const VariantFixture& fixture : MakeVariantFixtures()) {
        if (fixture.name != "24bit_w1" && fixture.name != "4bit_palette_of_5" &&
            fixture.name != "rle4_v5_delta_up") {
            continue;
        }
        const testing::AssertionResult result = AgreesOnEveryDefinedPixel(fixture, "false");
        EXPECT_FALSE(result) << fixture.name;
        EXPECT_NE(std::string(result.message()).find("refused the fully defined copy"),
                  std::string::npos)
            << fixture.name << ": " << result.message();
    }
}

} // namespace
