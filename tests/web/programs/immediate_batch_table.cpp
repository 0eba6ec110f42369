// The web layer's batched immediate mode against itself unbatched: each row
// is a sequence of glBegin/glEnd runs with state changes, texture binds and
// read-backs between them, drawn once with batching and once without; every
// read-back must be the same pixels, and the batched draw calls as few as the
// row expects (so that a batching that never merges fails too), and where a
// row swaps, all of them made before the frame is shown. Prints one
// line per row and exits with the count of rows that failed. Runs in the
// browser (the browser table, tests/web/, beside immediate_batch_table.html).
#include "win_api.h"

#include <GL/gl.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kSide = 64;
const int kQuadsOfAFountain = 50;

enum Step {
    kQuad,         // a textured quad, each one a little right of the last
    kTriangle,     // a textured triangle
    kStrip,        // a triangle strip of two triangles
    kColouredQuad, // a quad with a colour per vertex: another vertex layout
    kEmptyRun,     // glBegin and glEnd with nothing between
    kBindOther,    // the other texture
    kTranslate,    // the model-view matrix moved
    kColour,       // the current colour changed
    kBlendOff,
    kBlendOn,
    kBlendFunction, // another blend function
    kTextureOff,    // texturing off
    kReadBack,      // glReadPixels of the whole canvas
    kClear,
    kViewport, // a smaller viewport
    kFlush,    // glFlush
    kNormal,   // the current normal given: from now on every vertex has one
    kSwap,     // SwapBuffers: the browser shows the frame (last in its row)
};

struct Row {
    const char* name;
    std::vector<Step> steps;
    int batchedDraws;
};

std::vector<Step> Fountain() {
    return std::vector<Step>(kQuadsOfAFountain, kQuad);
}

// The normal row comes last: once given, the current normal is in every
// later vertex.
const Row kRows[] = {
    {"two runs in one state", {kQuad, kQuad}, 1},
    {"the fountain's 50 runs", Fountain(), 1},
    {"a texture bind between", {kQuad, kBindOther, kQuad}, 2},
    {"a matrix change between", {kQuad, kTranslate, kQuad}, 2},
    {"a colour change between", {kQuad, kColour, kQuad}, 2},
    {"blending off and on between", {kQuad, kBlendOff, kQuad, kBlendOn, kQuad}, 3},
    {"a blend function between", {kQuad, kBlendFunction, kQuad}, 2},
    {"texturing off between", {kQuad, kTextureOff, kQuad}, 2},
    {"a read-back between", {kQuad, kReadBack, kQuad}, 2},
    {"a clear between", {kQuad, kClear, kQuad}, 2},
    {"a viewport between", {kQuad, kViewport, kQuad}, 2},
    {"a flush between", {kQuad, kFlush, kQuad}, 2},
    {"triangles after quads", {kQuad, kTriangle, kTriangle}, 2},
    {"strips are never joined", {kStrip, kStrip}, 2},
    {"another vertex layout between", {kQuad, kColouredQuad, kQuad, kQuad}, 3},
    {"an empty run between", {kQuad, kEmptyRun, kQuad}, 2},
    {"the swap: drawn before the frame is shown", {kQuad, kQuad, kSwap}, 1},
    {"a normal from the second run on", {kQuad, kNormal, kQuad, kQuad}, 2},
};

GLuint textures[2];
HDC deviceContext;

void MakeTextures() {
    // 2 x 2, RGBA, half transparent in places, so that blending shows.
    const unsigned char first[16] = {255, 40, 0,   200, 0,   255, 60, 120,
                                     30,  0,  255, 255, 200, 200, 0,  90};
    const unsigned char second[16] = {0,  90,  255, 160, 255, 0,  200, 250,
                                      90, 255, 90,  60,  10,  10, 10,  255};
    glGenTextures(2, textures);
    const unsigned char* pixels[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels[i]);
    }
}

// The state every row starts from: the show's (blending additive, texturing
// on), the whole canvas, the first texture, no transformation, white.
void Reset() {
    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glClearColor(0.1f, 0.0f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Corner(float s, float t, float x, float y) {
    glTexCoord2f(s, t);
    glVertex3f(x, y, 0.0f);
}

void DrawQuad(int index, bool coloured) {
    const float left = -0.9f + 0.03f * static_cast<float>(index);
    const float bottom = -0.8f + 0.02f * static_cast<float>(index);
    const float side = 0.9f;
    glBegin(GL_QUADS);
    const float corners[4][4] = {{0, 0, left, bottom},
                                 {1, 0, left + side, bottom},
                                 {1, 1, left + side, bottom + side},
                                 {0, 1, left, bottom + side}};
    for (int i = 0; i < 4; ++i) {
        if (coloured) {
            glColor4f(0.25f * static_cast<float>(i), 1.0f, 0.5f, 0.75f);
        }
        Corner(corners[i][0], corners[i][1], corners[i][2], corners[i][3]);
    }
    glEnd();
}

void DrawTriangles(int index, GLenum mode) {
    const float x = -0.5f + 0.05f * static_cast<float>(index);
    glBegin(mode);
    Corner(0, 0, x, -0.5f);
    Corner(1, 0, x + 0.8f, -0.4f);
    Corner(0, 1, x, 0.6f);
    if (mode == GL_TRIANGLE_STRIP) {
        Corner(1, 1, x + 0.7f, 0.5f);
    }
    glEnd();
}

void ReadBack(std::vector<unsigned char>& readings) {
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    readings.insert(readings.end(), pixels.begin(), pixels.end());
}

void Take(Step step, int index, std::vector<unsigned char>& readings) {
    switch (step) {
    case kQuad:
        DrawQuad(index, false);
        break;
    case kColouredQuad:
        DrawQuad(index, true);
        break;
    case kTriangle:
        DrawTriangles(index, GL_TRIANGLES);
        break;
    case kStrip:
        DrawTriangles(index, GL_TRIANGLE_STRIP);
        break;
    case kEmptyRun:
        glBegin(GL_QUADS);
        glEnd();
        break;
    case kBindOther:
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        break;
    case kTranslate:
        glTranslatef(0.3f, -0.2f, 0.0f);
        break;
    case kColour:
        glColor4f(0.2f, 0.9f, 0.4f, 0.6f);
        break;
    case kBlendOff:
        glDisable(GL_BLEND);
        break;
    case kBlendOn:
        glEnable(GL_BLEND);
        break;
    case kBlendFunction:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case kTextureOff:
        glDisable(GL_TEXTURE_2D);
        break;
    case kReadBack:
        ReadBack(readings);
        break;
    case kClear:
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    case kViewport:
        glViewport(8, 4, kSide / 2, kSide / 2);
        break;
    case kFlush:
        glFlush();
        break;
    case kNormal:
        glNormal3f(0.0f, 0.0f, 1.0f);
        break;
    case kSwap:
        SwapBuffers(deviceContext);
        break;
    }
}

// Counts the draw calls the context is asked for.
EM_JS(void, CountDraws, (), {
    var gl = GLctx;
    Module.tableDraws = 0;
    [ "drawArrays", "drawElements" ].forEach(function(name) {
        var draw = gl[name];
        gl[name] = function() {
            Module.tableDraws += 1;
            return draw.apply(gl, arguments);
        };
    });
});

EM_JS(void, StartPass, (int batched), {
    immediateBatch.enabled = batched != 0;
    Module.tableDraws = 0;
});

EM_JS(int, DrawsSoFar, (), { return Module.tableDraws; });

// The draws made when the page was last told of a frame shown
// (immediate_batch_table.html notes them).
EM_JS(int, DrawsWhenShown, (), { return Module.tableDrawsWhenShown; });

// One pass of a row; returns its read-backs (one at the end, unless the row
// ends with the swap: the drawing buffer is the browser's after it), and the
// draws, all of them made before the frame was shown where the row swaps.
std::vector<unsigned char> Run(const Row& row, bool batched, int* draws) {
    Reset();
    StartPass(batched ? 1 : 0);
    std::vector<unsigned char> readings;
    int index = 0;
    for (Step step : row.steps) {
        Take(step, index++, readings);
    }
    if (row.steps.back() == kSwap) {
        *draws = DrawsWhenShown();
        return readings;
    }
    ReadBack(readings);
    *draws = DrawsSoFar();
    return readings;
}

bool MakeContext() {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "table";
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 24;
    if (RegisterClassA(&windowClass) == 0) {
        return false;
    }
    HWND window = CreateWindowExA(0, "table", "table", WS_POPUP, 0, 0, kSide, kSide, nullptr,
                                  nullptr, nullptr, nullptr);
    HDC dc = window ? GetDC(window) : nullptr;
    deviceContext = dc;
    const int format = dc ? ChoosePixelFormat(dc, &descriptor) : 0;
    HGLRC context =
        format != 0 && SetPixelFormat(dc, format, &descriptor) ? wglCreateContext(dc) : nullptr;
    return context != nullptr && wglMakeCurrent(dc, context);
}

} // namespace

int main() {
    if (!MakeContext()) {
        std::printf("no GL context\n");
        return 100;
    }
    MakeTextures();
    CountDraws();
    int failed = 0;
    for (const Row& row : kRows) {
        int batchedDraws = 0;
        int plainDraws = 0;
        const std::vector<unsigned char> batched = Run(row, true, &batchedDraws);
        const std::vector<unsigned char> plain = Run(row, false, &plainDraws);
        const char* fault = nullptr;
        if (batched != plain) {
            fault = "the pixels differ from unbatched";
        } else if (batchedDraws != row.batchedDraws) {
            fault = "another count of draws";
        }
        if (fault != nullptr) {
            ++failed;
            std::printf("FAIL %s: %s (draws %d batched, %d unbatched, %d expected)\n", row.name,
                        fault, batchedDraws, plainDraws, row.batchedDraws);
        } else {
            std::printf("pass %s\n", row.name);
        }
    }
    std::printf("%d failed\n", failed);
    // exit(), not a return: after the swap's wait main runs on from the browser's
    // callback, where a return would not end the program.
    std::exit(failed);
}
