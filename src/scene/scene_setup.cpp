// One-time OpenGL setup of the scene, and the projection for a window size.
#include "scene.h"

#include "fountain.h"
#include "scene_textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

bool InitScene() {
    LoadSceneTextures();
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // With RGB textures and the default white colour every fragment has alpha
    // 1, so this adds each textured fragment to what the frame already holds.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    ResetFountain();
    return true;
}

void ResizeScene(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Both sides are taken in single precision; their quotient goes on unrounded.
    const double aspect = static_cast<double>(static_cast<float>(width)) /
                          static_cast<double>(static_cast<float>(height));
    gluPerspective(45.0, aspect, 0.1, 60.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
