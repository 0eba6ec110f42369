// The particle fountain: a fixed array of particles that are drawn as textured
// quads facing the viewer, moved one step per drawn frame, and put back at the
// spout with fresh speeds from a repeatable random sequence when they leave
// the stage.
#include "fountain.h"

#include "scene.h"
#include "scene_textures.h"

#include <GL/gl.h>

FountainState fountain;

namespace {

constexpr float kGravity = 0.002f;
constexpr float kStartY = -10.0f;
constexpr float kSpoutY = -13.3f;
// The stage; a particle whose centre lies beyond any of these has left.
constexpr float kStageHalfWidth = 20.0f;
constexpr float kStageBottom = -20.0f;

// The real quotient num / div of two integers, rounded to single precision.
float Quotient(long num, long div) {
    return static_cast<float>(static_cast<double>(num) / static_cast<double>(div));
}

} // namespace

std::uint32_t RandomBelow(std::uint32_t n) {
    fountain.randomSeed = fountain.randomSeed * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * fountain.randomSeed) >> 32);
}

void ResetFountain() {
    for (int index = 0; index < kParticleCount; ++index) {
        const long i = index + 1;
        Particle& p = fountain.particles[index];
        p.x = 0.0f;
        p.y = kStartY;
        p.xSpeed = Quotient(static_cast<long>(RandomBelow(19)) - 10, i + 70);
        p.ySpeed = Quotient(static_cast<long>(RandomBelow(5)) + 10, i + 40);
        p.gravity = kGravity;
    }
}

void MoveParticle(int index) {
    Particle& p = fountain.particles[index];
    // Each result is stored in single precision before the next step reads it.
    p.x = p.x + p.xSpeed;
    p.ySpeed = p.ySpeed - p.gravity;
    p.y = p.y + p.ySpeed;
    const bool left = p.x > kStageHalfWidth || p.x < -kStageHalfWidth || p.y < kStageBottom;
    if (!left) {
        return;
    }
    const long i = index + 1;
    p.x = 0.0f;
    p.y = kSpoutY;
    p.xSpeed = Quotient(static_cast<long>(RandomBelow(17)) - 8, i + 100);
    p.ySpeed = Quotient(static_cast<long>(RandomBelow(5)) + 11, i + 40);
    p.gravity = kGravity;
}

void DrawFountain() {
    glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[kParticleTexture]);
    const float h = sceneControls.particleHalfSize;
    for (int index = 0; index < kParticleCount; ++index) {
        const Particle& p = fountain.particles[index];
        const float left = p.x - h;
        const float right = p.x + h;
        const float bottom = p.y - h;
        const float top = p.y + h;
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(left, bottom, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(right, bottom, 0.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(right, top, 0.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(left, top, 0.0f);
        glEnd();
        MoveParticle(index);
    }
}
