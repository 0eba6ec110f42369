// The cube's spin step: one speed added in single precision, then brought back
// into a single turn.
#include "frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AdvanceSpinAngle, AddsInSinglePrecisionAndStaysWithinOneTurn) {
    const struct {
        float angle;
        float speed;
        float expected;
    } cases[] = {
        {0.0f, 0.4f, 0.4f},        // stored as 0.4000000059604645
        {0.0f, 0.6f, 0.6f},        // stored as 0.6000000238418579
        {0.4f, 0.4f, 0.4f + 0.4f}, // the sum rounded once
        {10.0f, 0.0f, 10.0f},      // speed 0 holds the cube still
        {359.8f, 0.4f, 359.8f + 0.4f - 360.0f},
        {359.0f, 1.0f, 0.0f}, // exactly one turn
        {0.2f, -0.4f, 0.2f - 0.4f + 360.0f},
        {0.0f, -360.0f, 0.0f},
        {0.0f, -0.000001f, 0.0f}, // just below 0 rounds up to 360: the same as 0
        {100.0f, 1000.0f, 20.0f}, // more than a turn in one step
        {100.0f, -1000.0f, 180.0f},
    };
    for (const auto& c : cases) {
        const float result = AdvanceSpinAngle(c.angle, c.speed);
        EXPECT_EQ(result, c.expected) << c.angle << " + " << c.speed;
        EXPECT_GE(result, 0.0f);
        EXPECT_LT(result, 360.0f);
    }
}

TEST(AdvanceSpinAngle, KeepsTurningAfterALongRun) {
    // Unwrapped, the angle would stall at 2^23 degrees; wrapped, every step of
    // a very long run still turns the cube.
    for (const float speed : {0.4f, 0.6f, -0.4f, -3.0f}) {
        float angle = 0.0f;
        for (int frame = 0; frame < 1'000'000; ++frame) {
            angle = AdvanceSpinAngle(angle, speed);
        }
        const float next = AdvanceSpinAngle(angle, speed);
        const float turned = std::fmod(next - angle + 360.0f, 360.0f);
        EXPECT_NEAR(turned, std::fmod(speed + 360.0f, 360.0f), 1e-3f) << speed;
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, 360.0f);
    }
}

} // namespace
