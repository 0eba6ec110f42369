// The three textures of the show.
#include "scene_textures.h"

GLuint textureIds[3];

void LoadSceneTextures() {} // to be written
