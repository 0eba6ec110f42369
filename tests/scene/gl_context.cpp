// An offscreen OpenGL context for the scene tests (see gl_context.h).
#include "gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

namespace {

// Holds one EGL display, context and pbuffer surface in variables shared by the functions here.
// Opening fills them in the order display, surface, context and stops at the first step that
// fails, keeping what it already has. Closing copes with such a half-open state by testing each
// handle, then puts the EGL_NO_ values back as the mark for "not open". Pixel reads go to
// whichever context is current, so they need a successful open first.
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;

} // namespace

bool OpenGlContext(const char** error) {
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        *error = "no surfaceless EGL display";
        return false;
    }
    // The list is name and value pairs ended by EGL_NONE. The sizes are minimums, so a config with
    // more than 16 depth bits also matches.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_NONE};
    EGLConfig config;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        *error = "no RGBA8 + depth pbuffer config";
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kFrameWidth, EGL_HEIGHT, kFrameHeight, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    // eglCreateContext makes a context for the bound API, which is OpenGL ES by default, so
    // desktop OpenGL has to be bound before it.
    if (surface == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_API)) {
        *error = "no pbuffer or no desktop OpenGL";
        return false;
    }
    // The tests use the matrix stack (glMatrixMode, glOrtho), which a core profile does not have.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        *error = "no compatibility context";
        return false;
    }
    return true;
}

void CloseGlContext() {
    if (display == EGL_NO_DISPLAY) {
        return;
    }
    // EGL puts off destroying a context or surface that is still current, so both are released
    // from the thread first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) {
        eglDestroyContext(display, context);
    }
    if (surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, surface);
    }
    eglTerminate(display);
    // With the display cleared, a second call returns at the top.
    display = EGL_NO_DISPLAY;
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
}

Rgba ReadFramePixel(int x, int y) {
    Rgba pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}
