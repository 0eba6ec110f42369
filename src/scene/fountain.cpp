// The particle fountain.
#include "fountain.h"

Particle particles[kParticleCount];
std::uint32_t randomSeed = 0;

std::uint32_t RandomBelow(std::uint32_t n) {
    randomSeed = randomSeed * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * randomSeed) >> 32);
}

void ResetFountain() {} // to be written
void MoveParticle(int /*index*/) {}
void DrawFountain() {}
