// The three textures of the show, made once from the picture files.
#pragma once

#include <GL/gl.h>

// 0: the particle picture, 1: the banner, 2: the logo on the cube's faces.
extern GLuint textureIds[3];

// Loads "zil3.bmp", "Ombrel.bmp" and "zillogo.bmp" from the current directory
// and turns them into textures. A picture that cannot be loaded ends the
// process at once with exit code 1. Needs a current GL context.
void LoadSceneTextures();
