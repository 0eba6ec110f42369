// One-time OpenGL setup of the scene, and the projection for a window size.
#pragma once

// Loads the textures, sets the fixed OpenGL state and resets the fountain.
// Needs a current GL context. Always returns true.
bool InitScene();

// Fits the viewport and the perspective projection to a client area of
// width x height pixels (a height of 0 counts as 1) and leaves the identity on
// the model-view matrix, which stays the current matrix.
void ResizeScene(int width, int height);
