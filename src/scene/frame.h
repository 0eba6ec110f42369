// One frame of the show: the banner, then the fountain or the spinning cube.
// DrawScene itself is declared in scene.h.
#pragma once

// The cube's rotation in degrees about the X and the Y axis; 0 at program start.
struct CubeSpin {
    float spinAngleX;
    float spinAngleY;
};

extern CubeSpin cubeSpin;

// Adds `speed` to `angle` in single precision and brings the result back into
// [0, 360), negative speeds included.
float AdvanceSpinAngle(float angle, float speed);
