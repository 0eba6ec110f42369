// One-time OpenGL setup of the scene, and the projection for a window size.
#include "scene_setup.h"

#include <GL/gl.h>
#include <GL/glu.h>

bool InitScene() {
    return true;
} // to be written

void ResizeScene(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
}
