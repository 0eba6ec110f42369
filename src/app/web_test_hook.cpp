// The web program's test hook: the browser tests stop the show at a frame
// (the page's showTest.holdAtFrame) and read the fountain's particles and the
// keyboard's controls through this (tests/web/, the browser table).
#include "fountain.h"
#include "scene.h"

// The particles as kParticleCount records of five floats (x, y, xSpeed,
// ySpeed, gravity), in the program's memory.
extern "C" const float* tembrolis_particles() {
    static_assert(sizeof(Particle) == 5 * sizeof(float), "a particle is five floats");
    return &fountain.particles[0].x;
}

// The controls: particleHalfSize, spinSpeedX, spinSpeedY as floats, then
// showFountain.
extern "C" const SceneControls* tembrolis_controls() {
    return &sceneControls;
}
