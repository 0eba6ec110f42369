// The three textures of the show, made once from the picture files.
#pragma once

#include <GL/gl.h>

// Where each picture's texture is in textureIds.
constexpr int kParticleTexture = 0;
constexpr int kBannerTexture = 1;
constexpr int kLogoTexture = 2; // on the cube's faces
constexpr int kTextureCount = 3;

// The texture names, made once; 0 until then.
struct SceneTextures {
    GLuint textureIds[kTextureCount];
};

extern SceneTextures sceneTextures;

// Loads the show's three pictures (show_pictures.h) from the current directory
// and turns them into textures. A picture that cannot be loaded ends the
// process at once with exit code 1. Needs a current GL context.
void LoadSceneTextures();
