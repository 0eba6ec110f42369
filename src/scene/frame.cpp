// One frame of the show: clears, places the camera, draws the banner and then
// either the fountain or the textured cube, and last turns the cube one step;
// and handing a drawn frame over to render.
#include "frame.h"

#include "fountain.h"
#include "scene.h"
#include "scene_textures.h"

#include <GL/gl.h>

#include <cmath>

CubeSpin cubeSpin;

namespace {

// One corner of a cube face: texture coordinate, then position.
struct CubeCorner {
    float s, t;
    float x, y, z;
};

// A face of the cube: its normal and its four corners, counter-clockwise as
// seen from outside.
struct CubeFace {
    float nx, ny, nz;
    CubeCorner corners[4];
};

constexpr CubeFace kCubeFaces[6] = {
    // front
    {0, 0, 1, {{0, 0, -6, -6, 6}, {1, 0, 6, -6, 6}, {1, 1, 6, 6, 6}, {0, 1, -6, 6, 6}}},
    // back
    {0, 0, -1, {{1, 0, -6, -6, -6}, {1, 1, -6, 6, -6}, {0, 1, 6, 6, -6}, {0, 0, 6, -6, -6}}},
    // top
    {0, 1, 0, {{0, 1, -6, 6, -6}, {0, 0, -6, 6, 6}, {1, 0, 6, 6, 6}, {1, 1, 6, 6, -6}}},
    // bottom
    {0, -1, 0, {{1, 1, -6, -6, -6}, {0, 1, 6, -6, -6}, {0, 0, 6, -6, 6}, {1, 0, -6, -6, 6}}},
    // right
    {1, 0, 0, {{1, 0, 6, -6, -6}, {1, 1, 6, 6, -6}, {0, 1, 6, 6, 6}, {0, 0, 6, -6, 6}}},
    // left
    {-1, 0, 0, {{0, 0, -6, -6, -6}, {1, 0, -6, -6, 6}, {1, 1, -6, 6, 6}, {0, 1, -6, 6, -6}}},
};

constexpr float kCameraDistance = 35.0f;
constexpr float kCubeCentreY = -2.5f;

void DrawBanner() {
    glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[kBannerTexture]);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-10.0f, 5.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(10.0f, 5.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(10.0f, 15.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-10.0f, 15.0f, 0.0f);
    glEnd();
}

// Draws the cube opaque and depth-tested, then puts blending back on and the
// depth test off, as every other part of the frame expects.
void DrawCube() {
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[kLogoTexture]);
    glEnable(GL_DEPTH_TEST);
    glTranslatef(0.0f, kCubeCentreY, 0.0f);
    glRotatef(cubeSpin.spinAngleX, 1.0f, 0.0f, 0.0f);
    glRotatef(cubeSpin.spinAngleY, 0.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    for (const CubeFace& face : kCubeFaces) {
        glNormal3f(face.nx, face.ny, face.nz);
        for (const CubeCorner& c : face.corners) {
            glTexCoord2f(c.s, c.t);
            glVertex3f(c.x, c.y, c.z);
        }
    }
    glEnd();
    glTranslatef(0.0f, -kCubeCentreY, 0.0f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
}

} // namespace

float AdvanceSpinAngle(float angle, float speed) {
    const float sum = angle + speed;
    // fmod is exact, so only bringing a negative remainder up can round, and it
    // can round up to 360 itself, which is the same turn as 0.
    float wrapped = std::fmod(sum, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    if (wrapped >= 360.0f) {
        wrapped = 0.0f;
    }
    return wrapped;
}

bool DrawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -kCameraDistance);
    DrawBanner();
    if (sceneControls.showFountain != kStoredFalse) {
        DrawFountain();
    } else {
        DrawCube();
    }
    cubeSpin.spinAngleX = AdvanceSpinAngle(cubeSpin.spinAngleX, sceneControls.spinSpeedX);
    cubeSpin.spinAngleY = AdvanceSpinAngle(cubeSpin.spinAngleY, sceneControls.spinSpeedY);
    return true;
}

void SubmitFrame() {
    glFlush();
}
