// Preloaded into the show (LD_PRELOAD) to film it for the README: just before
// each frame is presented it counts the frame and copies every Nth one out of
// the back buffer into a numbered PPM file, until it has written enough. The
// show itself is unchanged; it only runs slower while a frame is copied.
//   TEMBROLIS_GRAB_DIR    folder for frame-00000.ppm, frame-00001.ppm, ...
//   TEMBROLIS_GRAB_EVERY  keep every Nth frame (default 1)
//   TEMBROLIS_GRAB_LIMIT  how many files to write at most (default 1)
// Each file is written under a temporary name and then renamed, so a file
// with a frame's name is always complete.
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct GrabberState {
    bool configured;
    const char* folder; // null: grab nothing
    long every;
    long limit;
    long framesSeen;
    long framesWritten;
};

GrabberState grabber = {false, nullptr, 1, 1, 0, 0};

long NumberFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : fallback;
}

void Configure() {
    grabber.configured = true;
    grabber.folder = std::getenv("TEMBROLIS_GRAB_DIR");
    grabber.every = NumberFromEnvironment("TEMBROLIS_GRAB_EVERY", 1);
    grabber.limit = NumberFromEnvironment("TEMBROLIS_GRAB_LIMIT", 1);
}

// Writes the current back buffer (the viewport's rectangle) as a binary PPM,
// top row first.
void WriteFrame(const std::string& path) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(viewport[0], viewport[1], width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    bool written = true;
    for (int row = height - 1; row >= 0; --row) { // GL's rows run bottom-up
        const unsigned char* start = pixels.data() + rowBytes * static_cast<size_t>(row);
        written = written && std::fwrite(start, 1, rowBytes, file) == rowBytes;
    }
    written = std::fclose(file) == 0 && written;
    if (written) {
        std::rename(partial.c_str(), path.c_str());
    } else {
        std::remove(partial.c_str());
    }
}

void GrabIfDue() {
    if (!grabber.configured) {
        Configure();
    }
    if (grabber.folder == nullptr || grabber.framesWritten >= grabber.limit) {
        return;
    }
    const long frame = grabber.framesSeen++;
    if (frame % grabber.every != 0) {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05ld.ppm", grabber.framesWritten);
    WriteFrame(std::string(grabber.folder) + name);
    ++grabber.framesWritten;
}

} // namespace

// The show presents every frame with SDL_GL_SwapWindow; the window's type is
// opaque here.
extern "C" void SDL_GL_SwapWindow(void* window) {
    typedef void (*SwapFunction)(void*);
    static SwapFunction realSwap =
        reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    GrabIfDue();
    realSwap(window);
}
