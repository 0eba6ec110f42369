// The web first frame's yardstick: the least an Emscripten program built as
// the show is (the web layer's link options) does before its first frame. It
// makes a WebGL 1 context through EGL, as the show's layer does, clears once
// and presents; the page notes the animation frame after that draw, the
// moment the show's page notes for its own first frame (web_bench.py).
#include <EGL/egl.h>
#include <GL/gl.h>
#include <emscripten.h>

namespace {

const EGLint kClientVersion = 2; // WebGL 1
const EGLint kDepthBits = 16;    // as the show asks

EM_JS(void, NoteNextAnimationFrame, (),
      { requestAnimationFrame(function() { showTest.firstFrameAt = performance.now(); }); });

bool MakeContext() {
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        return false;
    }
    const EGLint attributes[] = {EGL_RED_SIZE,   5,          EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5,
                                 EGL_DEPTH_SIZE, kDepthBits, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) != EGL_TRUE || count == 0) {
        return false;
    }
    const EGLSurface surface = eglCreateWindowSurface(display, config, 0, nullptr);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, kClientVersion, EGL_NONE};
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
        return false;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    eglSwapBuffers(display, surface);
    return true;
}

} // namespace

int main() {
    if (!MakeContext()) {
        return 1;
    }
    NoteNextAnimationFrame();
    return 0;
}
