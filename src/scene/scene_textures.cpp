// The three textures of the show, made once at start from the picture files in
// the current directory: the particle and the banner mipmapped, the logo as a
// single level.
#include "scene_textures.h"

#include "picture_loader.h"
#include "show_pictures.h"

#include <GL/glu.h>

#include <cstdlib>

SceneTextures sceneTextures;

namespace {

// Loads a picture or ends the process with exit code 1 when it cannot be read,
// after one line on stderr that names the file and the reason (none on Windows).
Picture* LoadPictureOrExit(const char* fileName) {
    PictureFailure failure;
    Picture* picture = LoadPicture(fileName, failure);
    if (picture == nullptr) {
        ReportPictureFailure(fileName, failure);
        std::exit(1);
    }
    return picture;
}

void MakeMipmappedTexture(GLuint name, const Picture* picture) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, picture->width, picture->height, GL_RGB, GL_UNSIGNED_BYTE,
                      picture->pixels);
}

} // namespace

void LoadSceneTextures() {
    // The pictures stay allocated for the rest of the run; nothing frees them.
    const Picture* particle = LoadPictureOrExit(TEMBROLIS_PARTICLE_PICTURE);
    const Picture* banner = LoadPictureOrExit(TEMBROLIS_BANNER_PICTURE);
    const Picture* logo = LoadPictureOrExit(TEMBROLIS_LOGO_PICTURE);

    GLuint* textureIds = sceneTextures.textureIds;
    glGenTextures(kTextureCount, textureIds);
    MakeMipmappedTexture(textureIds[kParticleTexture], particle);
    MakeMipmappedTexture(textureIds[kBannerTexture], banner);

    glBindTexture(GL_TEXTURE_2D, textureIds[kLogoTexture]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, logo->width, logo->height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 logo->pixels);
}
