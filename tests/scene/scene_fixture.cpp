// The fixture of the scene tests that draw (see scene_fixture.h).
#include "scene_fixture.h"

#include "fountain.h"
#include "frame.h"
#include "scene.h"
#include "scene_textures.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

// Gives each drawing test its own GL context, temporary working folder and starting module state,
// and takes them away afterwards. The write and remove helpers work through folder_, so they are
// usable only once SetUp has created it. GoogleTest calls TearDown even when SetUp stops at a
// failed assertion, so an empty folder name there means that step was never reached. ScreenOf and
// ColourNear serve the pixel checks: one finds the pixel for a scene point, the other compares its
// colour.
void SceneGlTest::SetUp() {
    const char* error = "";
    ASSERT_TRUE(OpenGlContext(&error)) << error;

    previousFolder_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "scene-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable string. folder_ is set only
    // after it succeeds, so TearDown never deletes a folder that was not made here.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);

    // The module state the program starts with.
    fountain = {};
    cubeSpin = {};
    sceneTextures = {};
    sceneControls = kStartingControls;
}

void SceneGlTest::TearDown() {
    CloseGlContext();
    // The process leaves the temporary folder before that folder is deleted.
    if (!previousFolder_.empty()) {
        std::filesystem::current_path(previousFolder_);
    }
    if (!folder_.empty()) {
        std::filesystem::remove_all(folder_);
    }
}

void SceneGlTest::WritePicture(const std::string& name, int width, int height,
                               const std::vector<Rgb>& pixels) {
    ASSERT_TRUE(WriteBmp24(folder_ + "/" + name, width, height, pixels)) << name;
}

void SceneGlTest::WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
}

void SceneGlTest::RemovePicture(const std::string& name) {
    std::filesystem::remove(folder_ + "/" + name);
}

std::vector<Rgb> Plain(int width, int height, Rgb colour) {
    return std::vector<Rgb>(static_cast<std::size_t>(width) * height, colour);
}

Spot ScreenOf(double x, double y, double z) {
    const double pi = std::acos(-1.0);
    const double f = 1.0 / std::tan(45.0 / 2.0 * pi / 180.0);
    const double aspect = static_cast<double>(kFrameWidth) / kFrameHeight;
    const double depth = 35.0 - z; // distance in front of the eye
    const double xNdc = f / aspect * x / depth;
    const double yNdc = f * y / depth;
    // Rounding down picks the pixel that contains the point. For (0, 8, 0), yNdc is 2.414 * 8 / 35
    // = 0.552, and 1.552 / 2 * 480 = 372.4 gives the pixel (320, 372).
    return Spot{static_cast<int>(std::floor((xNdc + 1.0) / 2.0 * kFrameWidth)),
                static_cast<int>(std::floor((yNdc + 1.0) / 2.0 * kFrameHeight))};
}

::testing::AssertionResult ColourNear(Rgba got, Rgb want, int tolerance) {
    const bool near = std::abs(got.r - want.red) <= tolerance &&
                      std::abs(got.g - want.green) <= tolerance &&
                      std::abs(got.b - want.blue) <= tolerance;
    if (near) {
        return ::testing::AssertionSuccess();
    }
    // A uint8_t would stream as a character; int{} makes it print as a number.
    return ::testing::AssertionFailure()
           << "pixel (" << int{got.r} << ", " << int{got.g} << ", " << int{got.b} << ") wanted ("
           << int{want.red} << ", " << int{want.green} << ", " << int{want.blue} << ")";
}
