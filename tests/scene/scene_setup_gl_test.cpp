// The one-time GL setup and the projection, checked in a real Mesa context.
#include "scene_fixture.h"

#include "fountain.h"
#include "scene.h"

#include <GL/gl.h>

#include <array>
#include <cmath>

namespace {

// Runs InitScene and ResizeScene and reads the resulting state back from GL. Viewport and Matrix
// take snapshots that compare as whole arrays. Projections are checked against Perspective, which
// works the matrix out separately in double precision, or against an earlier snapshot when two
// calls must agree exactly. Before each test the class puts three one-colour pictures into the
// working folder.
class SceneSetupTest : public SceneGlTest {
  protected:
    void SetUp() override {
        // The base set-up has to run first: it creates the folder that WritePicture writes into.
        SceneGlTest::SetUp();
        WritePicture("zil3.bmp", 8, 8, Plain(8, 8, {0, 0, 100}));
        WritePicture("Ombrel.bmp", 8, 8, Plain(8, 8, {0, 150, 0}));
        WritePicture("zillogo.bmp", 8, 8, Plain(8, 8, {200, 0, 0}));
    }
};

std::array<GLint, 4> Viewport() {
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// `which` is a query name such as GL_PROJECTION_MATRIX, not the mode name GL_PROJECTION. The 16
// values come back column by column.
std::array<GLfloat, 16> Matrix(GLenum which) {
    std::array<GLfloat, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

constexpr std::array<GLfloat, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The perspective projection with a 45 degree vertical view, near plane 0.1
// and far plane 60, in column order.
std::array<double, 16> Perspective(double aspect) {
    const double f = 1.0 / std::tan(45.0 / 2.0 * std::acos(-1.0) / 180.0);
    const double near = 0.1, far = 60.0;
    // For 640 x 480 the first element is 2.414 / 1.333 = 1.811. The two depth terms do not depend
    // on the aspect: 60.1 / -59.9 = -1.0033 and 12 / -59.9 = -0.2003.
    return {f / aspect,
            0,
            0,
            0,
            0,
            f,
            0,
            0,
            0,
            0,
            (far + near) / (near - far),
            -1,
            0,
            0,
            2 * far * near / (near - far),
            0};
}

void ExpectMatrixNear(const std::array<GLfloat, 16>& got, const std::array<double, 16>& want) {
    for (int k = 0; k < 16; ++k) {
        // The tolerance is absolute up to 1 and relative above it. At aspect 0.001 the first
        // element is about 2414, where neighbouring floats lie 0.00024 apart, so a fixed 1e-5
        // would be finer than a float can hold.
        EXPECT_NEAR(got[k], want[k], 1e-5 * std::max(1.0, std::fabs(want[k]))) << "element " << k;
    }
}

TEST_F(SceneSetupTest, InitSceneSetsTheFixedStateAndResetsTheFountain) {
    ASSERT_TRUE(InitScene());

    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    const struct {
        GLenum name;
        GLint value;
    } values[] = {
        {GL_BLEND_SRC, GL_SRC_ALPHA},
        {GL_BLEND_DST, GL_ONE},
        {GL_DEPTH_FUNC, GL_LESS},
        {GL_SHADE_MODEL, GL_SMOOTH},
        {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST},
    };
    for (const auto& v : values) {
        GLint got = 0;
        glGetIntegerv(v.name, &got);
        EXPECT_EQ(got, v.value) << "state 0x" << std::hex << v.name;
    }
    GLdouble clearDepth = 0.0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_EQ(clearDepth, 1.0);

    // The frame clears to black with alpha 0.5.
    glClear(GL_COLOR_BUFFER_BIT);
    const Rgba cleared = ReadFramePixel(10, 10);
    EXPECT_EQ(cleared.r, 0);
    EXPECT_EQ(cleared.g, 0);
    EXPECT_EQ(cleared.b, 0);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(cleared.a, 128, 1);

    // The fountain is in its start state: 100 draws made, all at (0, -10).
    EXPECT_EQ(fountain.randomSeed, 3176944188u);
    for (const Particle& p : fountain.particles) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, -10.0f);
        EXPECT_EQ(p.gravity, 0.002f);
    }
    // Dividing in double and rounding once to float gives the same bits that the fountain's own
    // test expects for particle 1, so exact equality holds.
    EXPECT_EQ(fountain.particles[0].xSpeed, static_cast<float>(-10.0 / 71.0));
}

TEST_F(SceneSetupTest, ResizeSceneFitsViewportAndProjection) {
    // A height of 0 has to count as 1, which avoids a division by zero and gives 800 x 0 the
    // aspect 800 / 1. The last row is the opposite extreme, 1 / 1000.
    const struct {
        int width, height;
        std::array<GLint, 4> viewport;
        double aspect;
    } sizes[] = {
        {640, 480, {0, 0, 640, 480}, 640.0 / 480.0},
        {800, 0, {0, 0, 800, 1}, 800.0},
        {1, 1000, {0, 0, 1, 1000}, 0.001},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
        // Leave other state behind to show that nothing of it carries over.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_TEXTURE);
        glTranslatef(1, 2, 3);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1, 2, 3);
        // The texture matrix is left selected, so a resize that did not choose its own matrix mode
        // would change the wrong matrix and fail the checks below.
        glMatrixMode(GL_TEXTURE);

        ResizeScene(s.width, s.height);

        EXPECT_EQ(Viewport(), s.viewport);
        ExpectMatrixNear(Matrix(GL_PROJECTION_MATRIX), Perspective(s.aspect));
        EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX), kIdentity);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        // Clears the translation this pass put on the texture matrix, so that it does not add up
        // over the sizes.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
}

TEST_F(SceneSetupTest, ResizeSceneTwiceOrAfterAMinimisedSizeEqualsOneCall) {
    ResizeScene(640, 480);
    const auto viewport = Viewport();
    const auto projection = Matrix(GL_PROJECTION_MATRIX);

    ResizeScene(640, 480);
    EXPECT_EQ(Viewport(), viewport);
    // Equal input must give equal bits, so this compares exactly instead of with ExpectMatrixNear.
    EXPECT_EQ(Matrix(GL_PROJECTION_MATRIX), projection);

    // A minimised window reports 0 x 0: a viewport of 0 x 1, and the next real
    // size restores everything.
    ResizeScene(0, 0);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 0, 1}));
    EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX), kIdentity);
    ResizeScene(640, 480);
    EXPECT_EQ(Viewport(), viewport);
    EXPECT_EQ(Matrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX), kIdentity);
}

} // namespace
