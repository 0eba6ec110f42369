// The web layer's gluBuild2DMipmaps (src/winapi/web/glu_mipmaps.cpp), built
// here for the build machine, against the system's own GLU (loaded at run time
// beside ours) in a real offscreen Mesa context: both upload the same
// pictures, and every level is read back. Powers of two must come out alike to
// the byte; other sizes are scaled first, which may differ in the last bit.
#include "gl_context.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using BuildMipmaps = GLint (*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);

struct Level {
    int width;
    int height;
    std::vector<unsigned char> pixels; // tightly packed RGB
};

class WebGluMipmaps : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* error = nullptr;
        ASSERT_TRUE(OpenGlContext(&error)) << error;
        library_ = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        systemBuild_ = reinterpret_cast<BuildMipmaps>(dlsym(library_, "gluBuild2DMipmaps"));
        ASSERT_NE(systemBuild_, nullptr);
        ASSERT_NE(reinterpret_cast<void*>(systemBuild_),
                  reinterpret_cast<void*>(&gluBuild2DMipmaps))
            << "the test must run our gluBuild2DMipmaps, not the system's";
    }
    void TearDown() override {
        if (library_ != nullptr) {
            dlclose(library_);
        }
        CloseGlContext();
    }

    // Uploads a picture (rows padded to 4 bytes, as the show's) with `build`
    // and reads every level back.
    std::vector<Level> Levels(BuildMipmaps build, int width, int height,
                              const std::vector<unsigned char>& picture) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(build(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.data()),
                  0);
        std::vector<Level> levels;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int number = 0;; ++number) {
            GLint levelWidth = 0;
            GLint levelHeight = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, number, GL_TEXTURE_WIDTH, &levelWidth);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, number, GL_TEXTURE_HEIGHT, &levelHeight);
            if (levelWidth == 0 || levelHeight == 0) {
                break;
            }
            Level level{levelWidth, levelHeight, {}};
            level.pixels.resize(static_cast<size_t>(levelWidth) * levelHeight * 3);
            glGetTexImage(GL_TEXTURE_2D, number, GL_RGB, GL_UNSIGNED_BYTE, level.pixels.data());
            levels.push_back(level);
        }
        glDeleteTextures(1, &texture);
        return levels;
    }

    BuildMipmaps systemBuild_ = nullptr;

  private:
    void* library_ = nullptr;
};

// A picture of some detail: every byte a different mix of its place.
std::vector<unsigned char> Picture(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> picture(static_cast<size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            picture[static_cast<size_t>(y) * rowBytes + x] =
                static_cast<unsigned char>((x * 37 + y * 91 + (x * y) % 53) & 0xFF);
        }
    }
    return picture;
}

int LargestDifference(const Level& a, const Level& b) {
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        largest = std::max(largest, std::abs(a.pixels[i] - b.pixels[i]));
    }
    return largest;
}

TEST_F(WebGluMipmaps, GiveEveryLevelDownToOnePixelAsTheSystemsGlu) {
    const struct {
        int width;
        int height;
        int tolerance; // per byte
    } sizes[] = {
        {64, 64, 0},   // the particle
        {256, 128, 0}, // the banner: not square
        {128, 1, 0},   // one row: pairs from the start
        {96, 80, 2},   // scaled to 128 x 64 first
        {3, 5, 2},     // scaled to 4 x 4
        {33, 17, 2},   // rows of 99 bytes, padded to 100
    };
    for (const auto& size : sizes) {
        const std::vector<unsigned char> picture = Picture(size.width, size.height);
        const std::vector<Level> ours =
            Levels(&gluBuild2DMipmaps, size.width, size.height, picture);
        const std::vector<Level> system = Levels(systemBuild_, size.width, size.height, picture);
        ASSERT_EQ(ours.size(), system.size()) << size.width << " x " << size.height;
        EXPECT_EQ(ours.back().width * ours.back().height, 1) << size.width << " x " << size.height;
        for (size_t number = 0; number < ours.size(); ++number) {
            EXPECT_EQ(ours[number].width, system[number].width) << "level " << number;
            EXPECT_EQ(ours[number].height, system[number].height) << "level " << number;
            EXPECT_LE(LargestDifference(ours[number], system[number]), size.tolerance)
                << size.width << " x " << size.height << ", level " << number;
        }
    }
}

// One column of pixels, whose rows of 3 bytes are padded to 4: the system's GLU
// uploads the levels it makes of it as if they were padded too, and skews them
// (it passes the test above only with an unpack alignment of 1). Ours averages
// each pair of rows, rounding down.
TEST_F(WebGluMipmaps, HalveAPaddedColumnByPairsOfRows) {
    const std::vector<unsigned char> picture = Picture(1, 8);
    const std::vector<Level> ours = Levels(&gluBuild2DMipmaps, 1, 8, picture);
    ASSERT_EQ(ours.size(), 4u);
    for (int y = 0; y < 4; ++y) {
        for (int channel = 0; channel < 3; ++channel) {
            const int expected =
                (picture[2 * y * 4 + channel] + picture[(2 * y + 1) * 4 + channel]) / 2;
            EXPECT_EQ(ours[1].pixels[y * 3 + channel], expected) << "row " << y;
        }
    }
}

} // namespace
