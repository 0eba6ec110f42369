// An offscreen OpenGL context for the scene tests: Mesa through EGL without any
// window system, drawing into a 640 x 480 RGBA8 pbuffer with a depth buffer.
#pragma once

#include <cstdint>

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

// Creates the context and its pbuffer and makes them current on this thread.
// Returns false (with the reason in `error`) when EGL cannot provide them.
bool OpenGlContext(const char** error);

// Releases what OpenGlContext made; safe to call when nothing is open.
void CloseGlContext();

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Reads one pixel of the frame; (0, 0) is the lower left corner.
Rgba ReadFramePixel(int x, int y);
