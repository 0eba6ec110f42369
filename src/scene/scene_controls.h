// The show's run-time tunables, changed only by the keyboard controls and read
// by the fountain and the frame; and the program's stored-boolean convention.
#pragma once

#include <cstdint>

// Stored booleans are 32-bit words: true is all bits set, false is zero, and any
// nonzero value counts as true.
typedef std::int32_t StoredBool;
constexpr StoredBool kStoredTrue = -1;
constexpr StoredBool kStoredFalse = 0;

struct SceneControls {
    float particleHalfSize;  // half the side of each particle quad
    float spinSpeedX;        // degrees added to the cube's X angle per drawn frame
    float spinSpeedY;        // degrees added to the cube's Y angle per drawn frame
    StoredBool showFountain; // nonzero: fountain below the banner; zero: the cube
};

// What the show starts with.
constexpr SceneControls kStartingControls = {1.5f, 0.4f, 0.6f, kStoredTrue};

inline SceneControls sceneControls = kStartingControls;
