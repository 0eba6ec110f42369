// The fixture of the scene tests that draw: a fresh offscreen GL context, the
// scene's module state back at program start, and a temporary working folder
// holding the three pictures, which the show loads by relative name.
#pragma once

#include "bmp_writer.h"
#include "gl_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SceneGlTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a picture (top row first) into the working folder.
    void WritePicture(const std::string& name, int width, int height,
                      const std::vector<Rgb>& pixels);
    // Writes `bytes` as they are, for pictures that cannot be read.
    void WriteFile(const std::string& name, const std::string& bytes);
    void RemovePicture(const std::string& name);

    std::string folder_;

  private:
    std::string previousFolder_;
};

// A width x height picture of one colour.
std::vector<Rgb> Plain(int width, int height, Rgb colour);

// Window coordinates of the scene point (x, y, z) in front of the camera, for
// the 640 x 480 view and its projection: the camera's translation is applied.
struct Spot {
    int x, y;
};
Spot ScreenOf(double x, double y, double z = 0.0);

// Whether a framebuffer pixel matches `want` in red, green and blue within
// `tolerance` levels.
::testing::AssertionResult ColourNear(Rgba got, Rgb want, int tolerance = 3);
