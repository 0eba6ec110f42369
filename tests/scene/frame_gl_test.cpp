// Whole frames drawn in a real Mesa context and probed pixel by pixel: the
// banner, the particles on it, the cube in front of it, and what a frame of
// either mode leaves for the next.
#include "scene_fixture.h"

#include "fountain.h"
#include "frame.h"
#include "scene.h"
#include "scene_textures.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace {

constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kParticle = {0, 0, 100};   // the particle picture, one colour
constexpr Rgb kBannerLow = {0, 150, 0};  // lower half of the banner picture
constexpr Rgb kBannerHigh = {150, 0, 0}; // upper half
constexpr Rgb kLogoLeft = {200, 0, 0};   // left half of the logo
constexpr Rgb kLogoRight = {0, 0, 200};  // right half

Rgb Plus(Rgb a, Rgb b) {
    return {static_cast<std::uint8_t>(a.red + b.red), static_cast<std::uint8_t>(a.green + b.green),
            static_cast<std::uint8_t>(a.blue + b.blue)};
}

// Two pictures with a top and bottom or a left and right half.
std::vector<Rgb> Halves(int size, Rgb first, Rgb second, bool sideBySide) {
    std::vector<Rgb> pixels;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const bool inFirst = sideBySide ? column < size / 2 : row < size / 2;
            pixels.push_back(inFirst ? first : second);
        }
    }
    return pixels;
}

Rgba PixelAt(Spot spot) {
    return ReadFramePixel(spot.x, spot.y);
}

std::vector<std::uint8_t> WholeFrame() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4);
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Where particles wait when a test wants them out of the way: lower right,
// clear of the banner and the cube, not moving.
constexpr Particle kParked = {15.0f, -12.0f, 0.0f, 0.0f, 0.0f};

class FrameTest : public SceneGlTest {
  protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        WritePicture("zil3.bmp", 16, 16, Plain(16, 16, kParticle));
        WritePicture("Ombrel.bmp", 64, 64, Halves(64, kBannerHigh, kBannerLow, false));
        WritePicture("zillogo.bmp", 64, 64, Halves(64, kLogoLeft, kLogoRight, true));
        ResizeScene(kFrameWidth, kFrameHeight);
        ASSERT_TRUE(InitScene());
    }

    static void ParkAllParticles() {
        for (Particle& p : fountain.particles) {
            p = kParked;
        }
    }
};

TEST_F(FrameTest, BannerFillsTheUpperMiddleUprightAndWritesNoDepth) {
    ParkAllParticles();
    ASSERT_TRUE(DrawScene());

    const struct {
        const char* where;
        Spot spot;
        Rgb colour;
    } probes[] = {
        {"lower middle", ScreenOf(0, 6), kBannerLow},
        {"lower left corner", ScreenOf(-9.7, 5.3), kBannerLow},
        {"lower right corner", ScreenOf(9.7, 5.3), kBannerLow},
        {"upper middle", ScreenOf(0, 13.5), kBannerHigh},
        {"top row of the view", {kFrameWidth / 2, kFrameHeight - 1}, kBannerHigh},
        {"left of it", ScreenOf(-10.5, 8), kBlack},
        {"right of it", ScreenOf(10.5, 8), kBlack},
        {"below it", ScreenOf(0, 4.6), kBlack},
        {"centre of the view", {kFrameWidth / 2, kFrameHeight / 2}, kBlack},
    };
    for (const auto& probe : probes) {
        EXPECT_TRUE(ColourNear(PixelAt(probe.spot), probe.colour)) << probe.where;
    }
    const Spot middle = ScreenOf(0, 8);
    GLfloat depth = 0.0f;
    glReadPixels(middle.x, middle.y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
}

TEST_F(FrameTest, ParticlesAddTheirLightOntoTheBannerAndEachOther) {
    ParkAllParticles();
    fountain.particles[0] = {0.0f, 8.0f, 5.0f, 0.0f, 0.0f}; // drawn here, then moves to x = 5
    fountain.particles[1] = {0.0f, 8.0f, 0.0f, 0.0f, 0.0f};
    fountain.particles[2] = {-5.0f, 8.0f, 0.0f, 0.0f, 0.0f};
    fountain.particles[3] = {-15.0f, -5.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(DrawScene());

    const Rgb twoParticles = Plus(kParticle, kParticle);
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(0, 8)), Plus(kBannerLow, twoParticles)));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-5, 8)), Plus(kBannerLow, kParticle)));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-15, -5)), kParticle));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(5, 8)), kBannerLow)) << "drawn before it moves";

    ASSERT_TRUE(DrawScene());
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(5, 8)), Plus(kBannerLow, kParticle)));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(0, 8)), Plus(kBannerLow, kParticle)));
}

TEST_F(FrameTest, ParticleSizeFollowsTheHalfSize) {
    const struct {
        float halfSize;
        double lit;  // offset from the centre that shows the particle
        double dark; // offset that does not
    } sizes[] = {{1.5f, 1.3, 1.7}, {3.0f, 2.8, 3.2}, {-1.5f, 1.3, 1.7}, {0.0f, 0.3, 0.0}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.halfSize);
        ParkAllParticles();
        fountain.particles[0] = {-15.0f, -2.0f, 0.0f, 0.0f, 0.0f};
        sceneControls.particleHalfSize = s.halfSize;
        ASSERT_TRUE(DrawScene());
        if (s.halfSize != 0.0f) {
            EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-15 + s.lit, -2)), kParticle));
            EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-15 - s.lit, -2 + s.lit)), kParticle));
        }
        EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-15 + s.dark, -2)), kBlack));
        EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-15, -2 - s.dark)), kBlack));
    }
}

TEST_F(FrameTest, CubeIsOpaqueDepthTestedAndCoversTheBanner) {
    ParkAllParticles();
    sceneControls.showFountain = kStoredFalse;
    sceneControls.spinSpeedX = 0.0f;
    sceneControls.spinSpeedY = 0.0f;

    // Unturned: the front face shows the logo upright, and its top stays
    // below the banner.
    ASSERT_TRUE(DrawScene());
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-3, -2.5, 6)), kLogoLeft));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(3, -2.5, 6)), kLogoRight));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(0, 5.3)), kBannerLow));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(15, -12)), kBlack))
        << "no fountain.particles in cube mode";

    // Tipped back by 45 degrees its top edge rises into the banner and hides
    // it there, without adding to it.
    cubeSpin.spinAngleX = 45.0f;
    ASSERT_TRUE(DrawScene());
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(-3, 5.3)), kLogoLeft));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(3, 5.3)), kLogoRight));
    EXPECT_TRUE(ColourNear(PixelAt(ScreenOf(9.7, 5.3)), kBannerLow));

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(FrameTest, SwitchingModesLeavesNoTrace) {
    ParkAllParticles();
    fountain.particles[0] = {0.0f, 8.0f, 0.0f, 0.0f, 0.0f};
    fountain.particles[1] = {0.0f, 8.0f, 0.0f, 0.0f, 0.0f};
    fountain.particles[2] = {-3.0f, -2.5f, 0.0f, 0.0f, 0.0f}; // where the cube stands
    sceneControls.spinSpeedX = 0.0f;
    sceneControls.spinSpeedY = 0.0f;
    cubeSpin.spinAngleX = 30.0f;
    cubeSpin.spinAngleY = 20.0f;

    ASSERT_TRUE(DrawScene());
    const std::vector<std::uint8_t> fountainFrame = WholeFrame();
    sceneControls.showFountain = kStoredFalse;
    ASSERT_TRUE(DrawScene());
    const std::vector<std::uint8_t> cubeFrame = WholeFrame();

    sceneControls.showFountain = kStoredTrue;
    ASSERT_TRUE(DrawScene());
    EXPECT_TRUE(WholeFrame() == fountainFrame) << "fountain after a cube frame differs";
    sceneControls.showFountain = kStoredFalse;
    ASSERT_TRUE(DrawScene());
    EXPECT_TRUE(WholeFrame() == cubeFrame) << "cube after a fountain frame differs";
}

TEST_F(FrameTest, FountainAndSpinGoOnAcrossModesAndSizes) {
    Particle start[kParticleCount];
    std::memcpy(start, fountain.particles, sizeof start);
    const std::uint32_t startSeed = fountain.randomSeed;

    // 100 fountain frames with the particle size changing, 40 cube frames, 80
    // fountain frames: respawns come on frames 143 to 180 of the fountain.
    const float halfSizes[] = {1.5f, 0.0f, -2.0f, 4.0f};
    for (int frame = 0; frame < 100; ++frame) {
        sceneControls.particleHalfSize = halfSizes[frame % 4];
        DrawScene();
    }
    Particle afterFountain[kParticleCount];
    std::memcpy(afterFountain, fountain.particles, sizeof afterFountain);
    const std::uint32_t seedAfterFountain = fountain.randomSeed;
    sceneControls.showFountain = kStoredFalse;
    for (int frame = 0; frame < 40; ++frame) {
        DrawScene();
    }
    EXPECT_EQ(std::memcmp(afterFountain, fountain.particles, sizeof afterFountain), 0);
    EXPECT_EQ(fountain.randomSeed, seedAfterFountain);
    sceneControls.showFountain = kStoredTrue;
    for (int frame = 0; frame < 80; ++frame) {
        DrawScene();
    }
    Particle drawn[kParticleCount];
    std::memcpy(drawn, fountain.particles, sizeof drawn);
    const std::uint32_t drawnSeed = fountain.randomSeed;

    // The same 180 steps without drawing.
    std::memcpy(fountain.particles, start, sizeof start);
    fountain.randomSeed = startSeed;
    for (int frame = 0; frame < 180; ++frame) {
        for (int index = 0; index < kParticleCount; ++index) {
            MoveParticle(index);
        }
    }
    EXPECT_EQ(std::memcmp(drawn, fountain.particles, sizeof drawn), 0);
    EXPECT_EQ(drawnSeed, fountain.randomSeed);
    EXPECT_NE(drawnSeed, startSeed) << "the run was meant to include respawns";

    // The cube turned on every one of the 220 frames.
    float angleX = 0.0f;
    float angleY = 0.0f;
    for (int frame = 0; frame < 220; ++frame) {
        angleX = AdvanceSpinAngle(angleX, 0.4f);
        angleY = AdvanceSpinAngle(angleY, 0.6f);
    }
    EXPECT_EQ(cubeSpin.spinAngleX, angleX);
    EXPECT_EQ(cubeSpin.spinAngleY, angleY);
}

} // namespace
