// What the desktop build computes, for the browser tests to compare the web
// program with (tests/web/, the browser table):
//   web_reference fountain FRAMES FOLDER
//       the scene set up in an offscreen Mesa context with the pictures of
//       FOLDER, as the program sets it up for a 640 x 480 window, then FRAMES
//       frames drawn; prints the 50 particles' five floats as 8-digit hex bit
//       patterns, one line, space-separated
//   web_reference picture FILE NAME
//       loads FILE and, for a picture that fails, writes the program's line
//       about it to the error stream as if it were called NAME
#include "fountain.h"
#include "gl_context.h"
#include "picture_loader.h"
#include "scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int PrintFountain(int frames, const char* folder) {
    const char* error = nullptr;
    if (chdir(folder) != 0 || !OpenGlContext(&error)) {
        std::fprintf(stderr, "web_reference: no GL context or folder: %s\n",
                     error ? error : folder);
        return 2;
    }
    InitScene();
    ResizeScene(kFrameWidth, kFrameHeight);
    for (int frame = 0; frame < frames; ++frame) {
        DrawScene();
    }
    for (int index = 0; index < kParticleCount; ++index) {
        const float* fields = &fountain.particles[index].x;
        for (int field = 0; field < 5; ++field) {
            unsigned int bits = 0;
            std::memcpy(&bits, &fields[field], sizeof bits);
            std::printf("%s%08x", index == 0 && field == 0 ? "" : " ", bits);
        }
    }
    std::printf("\n");
    CloseGlContext();
    return 0;
}

int PrintPictureLine(const char* file, const char* name) {
    PictureFailure failure;
    Picture* picture = LoadPicture(file, failure);
    if (picture != nullptr) {
        FreePicture(picture);
        return 0;
    }
    ReportPictureFailure(name, failure);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "fountain") == 0) {
        return PrintFountain(std::atoi(argv[2]), argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "picture") == 0) {
        return PrintPictureLine(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: web_reference fountain FRAMES FOLDER | picture FILE NAME\n");
    return 2;
}
