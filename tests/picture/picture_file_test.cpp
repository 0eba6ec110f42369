// LoadPicture on the file system: only a complete regular BMP file loads.
#include "bmp_writer.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test works in its own new folder under the system's temporary directory: Write puts bytes
// there and returns the path, and the test hands that path to LoadPicture. A picture that loads is
// checked by its size or a few pixels and then released with FreePicture; a refused one is checked
// by its PictureFailure. TearDown removes the folder with whatever was written, so the tests
// delete no files themselves.
class PictureFile : public testing::Test {
  protected:
    void SetUp() override {
        // A random suffix keeps two suites that run at once (two builds, two
        // checkouts) out of each other's folders.
        folder = fs::temp_directory_path() /
                 ("tembrolis_picture_" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(std::random_device{}()));
        // Clears leftovers should the name have been used before; a folder that does not exist is
        // no error here.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // An empty `bytes` still leaves a file of zero length, because opening with "wb" creates it.
    // If opening fails, the test is marked failed but goes on with the returned path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (folder / name).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file != nullptr) {
            if (!bytes.empty()) {
                std::fwrite(bytes.data(), 1, bytes.size(), file);
            }
            std::fclose(file);
        }
        return path;
    }

    fs::path folder;
};

TEST_F(PictureFile, AGoodFileLoads) {
    const VariantFixture fixture = MakeVariantFixtures().front();
    // The temporary string lives until the end of this statement, so c_str() stays valid
    // throughout the load.
    Picture* picture = LoadPicture(Write("good.bmp", fixture.file).c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, fixture.width);
    EXPECT_EQ(picture->height, fixture.height);
    FreePicture(picture);
}

// A picture of several MiB, whose file and pixel buffers are of no round size,
// loads whole: large buffers are laid out differently from small ones.
TEST_F(PictureFile, ALargePictureOfAnOddSizeLoads) {
    const int width = 1401;
    const int height = 1001;
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height, Rgb{10, 20, 30});
    pixels.front() = Rgb{255, 0, 0}; // top left
    pixels.back() = Rgb{0, 0, 255};  // bottom right
    const std::vector<std::uint8_t> file = EncodeBmp24(width, height, pixels);
    // 1401 * 3 = 4203 bytes are padded to 4204 a row, and 1001 rows make 4208204, just over the
    // 4194304 asked for here; slightly smaller sides would fail.
    ASSERT_GT(file.size(), std::size_t{4} << 20);
    Picture* picture = LoadPicture(Write("large.bmp", file).c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(DecodedPixel(*picture, 0, 0).red, 255);
    EXPECT_EQ(DecodedPixel(*picture, width - 1, height - 1).blue, 255);
    EXPECT_EQ(DecodedPixel(*picture, width / 2, height / 2).green, 20);
    FreePicture(picture);
}

TEST_F(PictureFile, MissingEmptyCutAndDirectoryDoNotLoadAndSayWhy) {
    std::vector<std::uint8_t> cut = MakeVariantFixtures().front().file;
    cut.resize(cut.size() / 2);
    const struct {
        // Owns its text, since the strings that fill the table are temporaries gone before the
        // loop runs.
        std::string path;
        PictureError error;
    } cases[] = {
        {(folder / "missing.bmp").string(), PictureError::Unreadable},
        {Write("empty.bmp", {}), PictureError::NotBmp},
        {Write("cut.bmp", cut), PictureError::Truncated},
        {folder.string(), PictureError::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // New for each case, so an earlier case's error cannot pass for this one's.
        PictureFailure failure;
        EXPECT_EQ(LoadPicture(c.path.c_str(), failure), nullptr);
        EXPECT_EQ(failure.error, c.error);
    }
    PictureFailure failure;
    EXPECT_EQ(LoadPicture((folder / "missing.bmp").string().c_str(), failure), nullptr);
    // For a file that cannot be opened, `value` carries the system's errno.
    EXPECT_EQ(failure.value, ENOENT);
    EXPECT_EQ(LoadPicture(nullptr), nullptr);
}

} // namespace
