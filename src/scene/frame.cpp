// One frame of the show.
#include "frame.h"

#include <GL/gl.h>

float spinAngleX = 0.0f;
float spinAngleY = 0.0f;

float AdvanceSpinAngle(float angle, float speed) {
    return angle + speed;
} // to be written

bool DrawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}
