// The three pictures the build draws load with our loader and have what the
// show relies on: the logo's sides are powers of two, the banner is 2:1 like
// its quad, and the particle glow is black at its border (additive blending
// would otherwise show each particle's square) and bright in its middle.
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

Picture* LoadDefault(const char* name) {
    return LoadPicture((std::string(TEMBROLIS_PICTURE_FOLDER) + "/" + name).c_str());
}

bool PowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

TEST(DefaultPictures, LoadWithTheShapesTheShowNeeds) {
    Picture* glow = LoadDefault("zil3.bmp");
    Picture* banner = LoadDefault("Ombrel.bmp");
    Picture* logo = LoadDefault("zillogo.bmp");
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(PowerOfTwo(logo->width) && PowerOfTwo(logo->height));
    EXPECT_EQ(banner->width, 2 * banner->height);

    int brightest = 0;
    for (int y = 0; y < glow->height; ++y) {
        for (int x = 0; x < glow->width; ++x) {
            const Rgb c = DecodedPixel(*glow, x, y);
            const bool border = x == 0 || y == 0 || x == glow->width - 1 || y == glow->height - 1;
            if (border) {
                EXPECT_EQ(c.red + c.green + c.blue, 0) << "glow border at " << x << ", " << y;
            }
            brightest = std::max(brightest, c.red + c.green + c.blue);
        }
    }
    const Rgb middle = DecodedPixel(*glow, glow->width / 2, glow->height / 2);
    EXPECT_EQ(middle.red + middle.green + middle.blue, brightest);
    EXPECT_GT(brightest, 600);
    FreePicture(glow);
    FreePicture(banner);
    FreePicture(logo);
}

} // namespace
