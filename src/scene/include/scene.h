// What the shell sees of the scene: its run-time tunables and the calls that
// set it up, fit it to the window, draw a frame and hand it over to render. The real scene and the
// shell tests' fake both implement this header.
#pragma once

#include "stored_bool.h"

// The show's run-time tunables, changed only by the keyboard controls and read
// by the fountain and the frame.
struct SceneControls {
    float particleHalfSize;  // half the side of each particle quad
    float spinSpeedX;        // degrees added to the cube's X angle per drawn frame
    float spinSpeedY;        // degrees added to the cube's Y angle per drawn frame
    StoredBool showFountain; // nonzero: fountain below the banner; zero: the cube
};

// What the show starts with.
constexpr SceneControls kStartingControls = {1.5f, 0.4f, 0.6f, kStoredTrue};

inline SceneControls sceneControls = kStartingControls;

// Loads the textures, sets the fixed OpenGL state and resets the fountain.
// Needs a current GL context. Always returns true: a picture that cannot be
// loaded ends the process with exit code 1, after one line on stderr that
// names the file and the reason (none on Windows).
bool InitScene();

// Fits the viewport and the perspective projection to a client area of
// width x height pixels (a height of 0 counts as 1) and leaves the identity on
// the model-view matrix, which stays the current matrix.
void ResizeScene(int width, int height);

// Draws one complete frame into the back buffer and advances the spin angles.
// Always returns true.
bool DrawScene();

// Sets the GL rendering the frame drawn so far without waiting for it to
// finish (glFlush), so that it renders while the caller waits to present it.
void SubmitFrame();
