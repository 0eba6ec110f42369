// Puts the shell's module state and the fake layer back to a fresh start, so
// that each test sees the program as it is when the process begins.
#pragma once

#include "fake_win_api.h"
#include "frame_pacer.h"
#include "frame_rate_report.h"
#include "main_loop.h"
#include "render_window.h"
#include "scene.h"
#include "scene_switcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// The options the tests hand the main loop, as the program entry hands it the
// command line's; all zero is the show without options.
inline ShowOptions showOptions;

inline void ResetShellState() {
    fake::Reset();
    mainLoop = {};
    showOptions = {};
    mainLoop.isActive = kStoredTrue; // as the program entry leaves it
    renderWindow = {};
    renderWindow.isFullscreen = kStoredTrue; // as the main loop sets it before creation
    sceneControls = kStartingControls;
    framePacer = {};
    frameRateReport = {};
    sceneSwitcher = {};
}

// Every test of the shell starts from the fresh state.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetShellState(); }
};

// The bits of a float, so that values compare exactly, sign of zero included.
inline std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Two scripts or logs, one after the other.
template <typename Entry>
std::vector<Entry> operator+(std::vector<Entry> first, const std::vector<Entry>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
