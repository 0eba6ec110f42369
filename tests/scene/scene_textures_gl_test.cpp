// The three textures made from the picture files, read back from a real Mesa
// context, and the end of the process when a picture cannot be loaded.
#include "scene_fixture.h"

#include "scene_textures.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

// A picture whose every pixel differs, so that any flip or shift shows.
std::vector<Rgb> Distinct(int width, int height) {
    std::vector<Rgb> pixels;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // The casts wrap modulo 256: in an 8 x 4 picture column 7 has red 300, stored as 44,
            // and the last pixel has blue -110, stored as 146. Blue alone still tells the pixels
            // apart, because multiples of 10 repeat modulo 256 only after 128 steps. A picture of
            // more than 128 pixels would need its red and green checked as well.
            pixels.push_back({static_cast<std::uint8_t>(20 + 40 * column),
                              static_cast<std::uint8_t>(30 + 50 * row),
                              static_cast<std::uint8_t>(200 - 10 * (row * width + column))});
        }
    }
    return pixels;
}

// Reads the texture bound at the time of the call. A level that does not exist reports width 0,
// which the tests use to find the end of a mipmap chain. `which` may also be another level
// property, such as the internal format.
GLint LevelSize(GLint level, GLenum which) {
    GLint size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &size);
    return size;
}

GLint Parameter(GLenum which) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

// Level 0 of the bound texture as tightly packed RGB rows, bottom row first.
std::vector<Rgb> LevelZeroTexels() {
    std::vector<Rgb> texels(static_cast<std::size_t>(LevelSize(0, GL_TEXTURE_WIDTH)) *
                            LevelSize(0, GL_TEXTURE_HEIGHT));
    // With the default alignment of 4, GL would pad each 15-byte row of a 5-pixel-wide texture to
    // 16 bytes, shifting the later rows and running past the end of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

// Whether `texels` hold `picture` (top row first) with its bottom row as row 0.
::testing::AssertionResult Upright(const std::vector<Rgb>& texels, const std::vector<Rgb>& picture,
                                   int width, int height) {
    // The sizes must agree before the loops index both vectors with the picture's width and
    // height.
    if (texels.size() != picture.size()) {
        return ::testing::AssertionFailure() << texels.size() << " texels";
    }
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Rgb& t = texels[static_cast<std::size_t>(row) * width + column];
            // For a height of 3, texel row 0 is compared with picture row 2.
            const Rgb& p = picture[static_cast<std::size_t>(height - 1 - row) * width + column];
            if (t.red != p.red || t.green != p.green || t.blue != p.blue) {
                return ::testing::AssertionFailure()
                       << "texel row " << row << " column " << column << " differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

using SceneTexturesTest = SceneGlTest;

TEST_F(SceneTexturesTest, MakesMipmappedParticleAndBannerAndASingleLevelLogo) {
    // Sides that are no powers of two, and rows that need padding.
    WritePicture("zil3.bmp", 50, 30, Plain(50, 30, {10, 20, 30}));
    WritePicture("Ombrel.bmp", 8, 4, Distinct(8, 4));
    WritePicture("zillogo.bmp", 5, 3, Distinct(5, 3));

    LoadSceneTextures();

    // glGenTextures never hands out 0, so a 0 here means that no texture was made for that slot.
    EXPECT_NE(sceneTextures.textureIds[0], 0u);
    EXPECT_NE(sceneTextures.textureIds[1], 0u);
    EXPECT_NE(sceneTextures.textureIds[2], 0u);
    EXPECT_NE(sceneTextures.textureIds[0], sceneTextures.textureIds[1]);
    EXPECT_NE(sceneTextures.textureIds[1], sceneTextures.textureIds[2]);
    EXPECT_NE(sceneTextures.textureIds[0], sceneTextures.textureIds[2]);

    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[index]);
        EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
        EXPECT_EQ(Parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        // 3 is the old way to ask for RGB by its number of components, which is why no alpha bits
        // are expected.
        EXPECT_EQ(LevelSize(0, GL_TEXTURE_INTERNAL_FORMAT), 3);
        EXPECT_EQ(LevelSize(0, GL_TEXTURE_ALPHA_SIZE), 0);
        // Every level halves the one above it, down to 1 x 1, and nothing
        // lies beyond that.
        const GLint width = LevelSize(0, GL_TEXTURE_WIDTH);
        const GLint height = LevelSize(0, GL_TEXTURE_HEIGHT);
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        GLint level = 0;
        // The loop runs until both sides are 1, and max keeps the shorter side at 1 meanwhile. A
        // level 0 of 8 x 4 goes on to 4 x 2 and 2 x 1 and ends at level 3 with 1 x 1, so level 4
        // must not exist.
        for (; (width >> level) > 1 || (height >> level) > 1; ++level) {
            EXPECT_EQ(LevelSize(level, GL_TEXTURE_WIDTH), std::max(1, width >> level));
            EXPECT_EQ(LevelSize(level, GL_TEXTURE_HEIGHT), std::max(1, height >> level));
        }
        EXPECT_EQ(LevelSize(level, GL_TEXTURE_WIDTH), 1) << "last level " << level;
        EXPECT_EQ(LevelSize(level, GL_TEXTURE_HEIGHT), 1);
        EXPECT_EQ(LevelSize(level + 1, GL_TEXTURE_WIDTH), 0);
    }

    glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[2]);
    // A filter that uses mipmaps would leave this texture incomplete, since it has only level 0.
    EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), 5);
    EXPECT_EQ(LevelSize(0, GL_TEXTURE_HEIGHT), 3);
    EXPECT_EQ(LevelSize(0, GL_TEXTURE_INTERNAL_FORMAT), 3);
    EXPECT_EQ(LevelSize(0, GL_TEXTURE_ALPHA_SIZE), 0);
    EXPECT_EQ(LevelSize(1, GL_TEXTURE_WIDTH), 0);
}

// Upright needs level 0 to have the picture's own size. The logo's rows are 15 bytes long and
// padded to 16 in the file, so a mistake with the padding would show as shifted texels.
TEST_F(SceneTexturesTest, PicturesReadBackUpright) {
    const std::vector<Rgb> banner = Distinct(8, 4);
    const std::vector<Rgb> logo = Distinct(5, 3);
    WritePicture("zil3.bmp", 4, 4, Distinct(4, 4));
    WritePicture("Ombrel.bmp", 8, 4, banner);
    WritePicture("zillogo.bmp", 5, 3, logo);

    LoadSceneTextures();

    glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[0]);
    EXPECT_TRUE(Upright(LevelZeroTexels(), Distinct(4, 4), 4, 4)) << "particle";
    glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[1]);
    EXPECT_TRUE(Upright(LevelZeroTexels(), banner, 8, 4)) << "banner";
    glBindTexture(GL_TEXTURE_2D, sceneTextures.textureIds[2]);
    EXPECT_TRUE(Upright(LevelZeroTexels(), logo, 5, 3)) << "logo";
}

// Watches the working folder for opened files; at exit the process tells on
// stderr which pictures were opened, in order, and which texture name GL would
// hand out next (1 when none has been made), and removes the folder, which the
// fixture's tear-down never reaches in the exiting process.
int openWatch = -1;
// Kept at file level because an atexit handler takes no arguments.
std::string watchedFolder;

void ReportAtExit() {
    std::string opened;
    // The bytes are read as inotify_event structures below, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor does not block, so an empty queue makes read return -1 and ends the loop.
        const ssize_t length = read(openWatch, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event about the watched folder itself carries no name and is skipped.
            const std::string name = event->len > 0 ? event->name : "";
            // A name is added only if the list does not already end with it, so several opens of
            // one picture in a row count once. The size test comes first because the unsigned
            // subtraction would wrap around for a list shorter than the name.
            if (!name.empty() &&
                (opened.size() < name.size() ||
                 opened.compare(opened.size() - name.size(), name.size(), name) != 0)) {
                opened += " " + name;
            }
            // Events vary in length: a fixed header, then `len` bytes of name with its padding.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    GLuint next = 0;
    // This needs the GL context to be still current, which it is because std::exit does not run
    // the fixture's TearDown.
    glGenTextures(1, &next);
    std::fprintf(stderr, "opened:%s; next texture name %u\n", opened.c_str(), next);
    std::error_code ignored;
    // The error_code form does not throw; an exception leaving an atexit handler would terminate
    // the process and lose its exit code.
    std::filesystem::remove_all(watchedFolder, ignored);
}

void LoadWatchingOpens(const std::string& folder) {
    watchedFolder = folder;
    openWatch = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(openWatch, folder.c_str(), IN_OPEN);
    // The watch and the handler have to be in place before the load, because the load itself may
    // end the process.
    std::atexit(ReportAtExit);
    LoadSceneTextures();
    // Reached only if the load did not end the process. Exit code 0 then fails the test, which
    // expects 1.
    std::fprintf(stderr, "returned\n");
    std::exit(0);
}

TEST_F(SceneTexturesTest, APictureThatCannotBeLoadedEndsTheProcessBeforeAnyTextureExists) {
    // In this style the child process runs the test again from its start, so it has its own SetUp
    // with its own context and temporary folder, and repeats the file changes of the earlier
    // cases.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A missing file causes no open event, so the list stops at the picture before it, while an
    // unreadable one is opened and therefore listed. Together the rows fix the order particle,
    // banner, logo, with nothing opened after the first failure.
    const struct {
        const char* what;
        const char* broken;
        bool present; // the broken file exists but is no picture
        const char* opened;
    } cases[] = {
        {"particle missing", "zil3.bmp", false, "opened:;"},
        {"banner missing", "Ombrel.bmp", false, "opened: zil3.bmp;"},
        {"logo missing", "zillogo.bmp", false, "opened: zil3.bmp Ombrel.bmp;"},
        {"particle unreadable", "zil3.bmp", true, "opened: zil3.bmp;"},
        {"logo unreadable", "zillogo.bmp", true, "opened: zil3.bmp Ombrel.bmp zillogo.bmp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing all three again repairs the picture that the previous case removed or spoiled.
        for (const char* name : {"zil3.bmp", "Ombrel.bmp", "zillogo.bmp"}) {
            WritePicture(name, 4, 4, Plain(4, 4, {1, 2, 3}));
        }
        RemovePicture(c.broken);
        if (c.present) {
            WriteFile(c.broken, "BM this is not a picture");
        }
        // The text is a pattern searched for in the child's stderr. Name 1 being free even when
        // the logo, the last picture, fails shows that no texture is made until all three pictures
        // are loaded.
        EXPECT_EXIT(LoadWatchingOpens(folder_), ::testing::ExitedWithCode(1),
                    std::string(c.opened) + " next texture name 1\n");
    }
}

} // namespace
