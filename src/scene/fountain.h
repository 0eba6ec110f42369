// The particle fountain: 50 particles that shoot up from a spout, fall back
// under a constant pull and respawn when they leave the stage.
#pragma once

#include <cstdint>

struct Particle {
    float x;       // horizontal position in scene units
    float y;       // vertical position, up is positive
    float xSpeed;  // added to x on every step
    float ySpeed;  // added to y on every step, after gravity has been taken off it
    float gravity; // taken off ySpeed on every step
};

constexpr int kParticleCount = 50;

// The fountain's state; all zero at program start.
struct FountainState {
    Particle particles[kParticleCount];
    // The whole state of RandomBelow; never reseeded.
    std::uint32_t randomSeed;
};

extern FountainState fountain;

// Advances randomSeed one step and returns a number from 0 to n - 1 (n >= 1).
std::uint32_t RandomBelow(std::uint32_t n);

// Puts all particles into their start state (100 draws from RandomBelow).
void ResetFountain();

// Moves particle `index` (0-based) one step and respawns it at the spout if it
// has left the stage. DrawFountain calls it for each particle after drawing it.
void MoveParticle(int index);

// Draws every particle at its present position and moves it one step.
// Needs the camera on the model-view matrix, texturing and blending on.
void DrawFountain();
