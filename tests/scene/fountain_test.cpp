// The fountain's motion and its random sequence, without any GL context.
#include "fountain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Puts the fountain into the state the program starts its first frame with.
void StartFountain() {
    fountain = {};
    ResetFountain();
}

// One drawn frame's worth of motion; returns the 1-based numbers of the
// particles that respawned (each respawn draws from the random sequence).
std::vector<int> MoveAllParticles() {
    std::vector<int> respawned;
    for (int index = 0; index < kParticleCount; ++index) {
        const std::uint32_t seedBefore = fountain.randomSeed;
        MoveParticle(index);
        if (fountain.randomSeed != seedBefore) {
            respawned.push_back(index + 1);
        }
    }
    return respawned;
}

TEST(RandomBelow, FollowsTheSequenceFromSeedZero) {
    fountain.randomSeed = 0;
    const struct {
        std::uint32_t n;
        std::uint32_t seed;
        std::uint32_t result;
    } steps[] = {{19, 1u, 0}, {5, 134775814u, 0}, {19, 3698175007u, 16}, {5, 870078620u, 1}};
    for (const auto& step : steps) {
        EXPECT_EQ(RandomBelow(step.n), step.result) << "seed " << step.seed;
        EXPECT_EQ(fountain.randomSeed, step.seed);
    }
}

TEST(RandomBelow, TakesTheUpperHalfOfTheFullProduct) {
    // Near the top of the seed range the product n x seed needs all 64 bits.
    const struct {
        std::uint32_t seedBefore;
        std::uint32_t n;
        std::uint32_t seedAfter;
        std::uint32_t result;
    } steps[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 4160191484u, 4160191483u},
        {0xFFFFFFFFu, 19u, 4160191484u, 18u},
        {0xFFFFFFFFu, 1u, 4160191484u, 0u},
    };
    for (const auto& step : steps) {
        fountain.randomSeed = step.seedBefore;
        EXPECT_EQ(RandomBelow(step.n), step.result) << "n " << step.n;
        EXPECT_EQ(fountain.randomSeed, step.seedAfter);
    }
}

TEST(ResetFountain, GivesTheFirstParticlesTheirStartSpeeds) {
    StartFountain();
    const struct {
        int index;
        std::uint32_t xSpeedBits; // the quotient rounded once to single precision
        std::uint32_t ySpeedBits;
    } expected[] = {
        {0, 0xBE1039B1u, 0x3E79C190u}, // -10/71, 10/41
        {1, 0x3DAAAAABu, 0x3E861862u}, //   6/72, 11/42
    };
    for (const auto& e : expected) {
        const Particle& p = fountain.particles[e.index];
        SCOPED_TRACE(e.index + 1);
        EXPECT_EQ(Bits(p.x), Bits(0.0f));
        EXPECT_EQ(Bits(p.y), Bits(-10.0f));
        EXPECT_EQ(Bits(p.xSpeed), e.xSpeedBits);
        EXPECT_EQ(Bits(p.ySpeed), e.ySpeedBits);
        EXPECT_EQ(Bits(p.gravity), 0x3B03126Fu);
    }
}

TEST(ResetFountain, DrawsTwoNumbersPerParticleAndStartsAllAtTheSpout) {
    StartFountain();
    EXPECT_EQ(fountain.randomSeed, 3176944188u) << "the seed after 100 steps from 0";
    for (const Particle& p : fountain.particles) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, -10.0f);
        EXPECT_NE(p.ySpeed, 0.0f);
    }
}

TEST(MoveParticle, FirstRespawnsComeOnTheirFrames) {
    StartFountain();
    // Frame number, 1-based, on which each particle leaves the stage for the
    // first time, for the first three that do.
    const struct {
        int frame;
        int particle;
    } firstLeaves[] = {{143, 1}, {169, 6}, {171, 49}};
    std::vector<std::pair<int, int>> seen;
    for (int frame = 1; frame <= 171; ++frame) {
        if (frame == 143) {
            // Particle 1 is just inside the left bound and its next step takes
            // it past it.
            EXPECT_EQ(Bits(fountain.particles[0].x), 0xC19FFFFFu); // -19.999998
            EXPECT_EQ(Bits(fountain.particles[0].x + fountain.particles[0].xSpeed),
                      0xC1A12072u); // -20.140842
        }
        if (frame == 169) {
            EXPECT_LT(fountain.particles[5].x + fountain.particles[5].xSpeed,
                      -20.0f); // leaves to the left
        }
        if (frame == 171) {
            const Particle& p = fountain.particles[48]; // leaves below the bottom
            EXPECT_GE(p.x + p.xSpeed, -20.0f);
            EXPECT_LT(p.y + (p.ySpeed - p.gravity), -20.0f);
        }
        for (int particle : MoveAllParticles()) {
            seen.emplace_back(frame, particle);
            // Back at the spout at once; drawn there on the next frame.
            const Particle& p = fountain.particles[particle - 1];
            EXPECT_EQ(p.x, 0.0f);
            EXPECT_EQ(Bits(p.y), 0xC154CCCDu); // -13.3
            EXPECT_EQ(Bits(p.gravity), 0x3B03126Fu);
        }
    }
    ASSERT_EQ(seen.size(), std::size(firstLeaves));
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].first, firstLeaves[k].frame);
        EXPECT_EQ(seen[k].second, firstLeaves[k].particle);
    }
}

TEST(MoveParticle, LeavesOnlyPastABoundAndAppliesGravityBeforeMoving) {
    const struct {
        const char* what;
        Particle before;
        bool leaves;
    } cases[] = {
        {"exactly on the right bound", {19.5f, 0.0f, 0.5f, 0.0f, 0.0f}, false},
        {"past the right bound", {19.5f, 0.0f, 0.75f, 0.0f, 0.0f}, true},
        {"exactly on the left bound", {-19.5f, 0.0f, -0.5f, 0.0f, 0.0f}, false},
        {"past the left bound", {-19.5f, 0.0f, -0.75f, 0.0f, 0.0f}, true},
        {"exactly on the bottom", {0.0f, -19.5f, 0.0f, -0.25f, 0.25f}, false},
        {"pulled past the bottom in the same step", {0.0f, -19.75f, 0.0f, 0.0f, 0.5f}, true},
        {"far above: no upper bound", {0.0f, 1.0e6f, 0.0f, 100.0f, 0.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fountain.particles[0] = c.before;
        fountain.randomSeed = 134775814u; // the next two draws are 14 of 17 and 1 of 5
        MoveParticle(0);
        if (c.leaves) {
            EXPECT_EQ(fountain.particles[0].x, 0.0f);
            EXPECT_EQ(Bits(fountain.particles[0].y), 0xC154CCCDu);
            EXPECT_EQ(Bits(fountain.particles[0].xSpeed), 0x3D7353A5u); // (14 - 8) / 101
            EXPECT_EQ(Bits(fountain.particles[0].ySpeed), 0x3E95DA89u); // (1 + 11) / 41
            EXPECT_EQ(fountain.randomSeed, 870078620u);
        } else {
            EXPECT_EQ(fountain.particles[0].x, c.before.x + c.before.xSpeed);
            EXPECT_EQ(fountain.particles[0].ySpeed, c.before.ySpeed - c.before.gravity);
            EXPECT_EQ(fountain.particles[0].y, c.before.y + fountain.particles[0].ySpeed);
            EXPECT_EQ(fountain.randomSeed, 134775814u);
        }
    }
}

TEST(MoveParticle, RespawnSpeedsUseTheParticlesOwnDivisors) {
    // Particle 50 with the same draws as above: (14 - 8) / 150 and 12 / 90.
    fountain.particles[49] = {25.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    fountain.randomSeed = 134775814u;
    MoveParticle(49);
    EXPECT_EQ(fountain.particles[49].xSpeed, static_cast<float>(6.0 / 150.0));
    EXPECT_EQ(fountain.particles[49].ySpeed, static_cast<float>(12.0 / 90.0));
}

} // namespace
