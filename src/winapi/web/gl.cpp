// Pixel formats and GL contexts over Emscripten's EGL: the fixed-function
// emulation the scene draws with is set up only for a context made through
// EGL. The canvas has one pixel format, the EGL configuration nearest to the
// descriptor; SwapBuffers presents by handing the browser its next frame.
#include "browser_turn.h"
#include "layer.h"
#include "pixel_format.h"

#include <emscripten.h>

#include <cstring>

namespace {

const EGLint kClientVersion = 2; // WebGL 1, on which the emulation runs

bool StartEgl() {
    if (layer.egl.initialised) {
        return true;
    }
    layer.egl.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (layer.egl.display == EGL_NO_DISPLAY ||
        eglInitialize(layer.egl.display, nullptr, nullptr) != EGL_TRUE) {
        return false;
    }
    layer.egl.initialised = true;
    return true;
}

// The configuration for a descriptor: at least its depth bits; colour and the
// rest are the canvas's own.
bool ChooseConfig(const PIXELFORMATDESCRIPTOR& descriptor, EGLConfig* config) {
    const EGLint attributes[] = {EGL_RED_SIZE,     5,
                                 EGL_GREEN_SIZE,   6,
                                 EGL_BLUE_SIZE,    5,
                                 EGL_DEPTH_SIZE,   descriptor.cDepthBits,
                                 EGL_STENCIL_SIZE, descriptor.cStencilBits,
                                 EGL_NONE};
    EGLint count = 0;
    return StartEgl() &&
           eglChooseConfig(layer.egl.display, attributes, config, 1, &count) == EGL_TRUE &&
           count > 0;
}

// GL 1.1 takes a count of components (1 to 4) as a texture's internal format,
// as the scene gives it; WebGL takes only the format's name. The context is
// taught the counts once it is current.
EM_JS(void, AcceptComponentCounts, (), {
    var gl = GLctx;
    if (!gl || gl.tembrolisComponentCounts) {
        return;
    }
    var formats = [
        0x1909 /* LUMINANCE */, 0x190A /* LUMINANCE_ALPHA */, 0x1907 /* RGB */, 0x1908 /* RGBA */
    ];
    var texImage2D = gl.texImage2D;
    gl.texImage2D = function() {
        var args = Array.prototype.slice.call(arguments);
        if (args.length == 9 && args[2] >= 1 && args[2] <= 4) {
            args[2] = formats[args[2] - 1];
        }
        return texImage2D.apply(gl, args);
    };
    gl.tembrolisComponentCounts = true;
});

HGLRC__* LiveContext(HGLRC renderContext) {
    return renderContext == &layer.context && layer.context.live ? &layer.context : nullptr;
}

} // namespace

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor) {
    EGLConfig config;
    if (LayerLiveDc(deviceContext) == nullptr || !PixelFormatMeetable(descriptor) ||
        !ChooseConfig(*descriptor, &config)) {
        return 0;
    }
    return kOnlyPixelFormat;
}

BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    HDC__* dc = LayerLiveDc(deviceContext);
    // A window's pixel format is set once.
    if (dc == nullptr || format != kOnlyPixelFormat || dc->pixelFormat != 0 ||
        !PixelFormatMeetable(descriptor) || !ChooseConfig(*descriptor, &dc->config)) {
        return FALSE;
    }
    if (layer.egl.surface == EGL_NO_SURFACE) {
        // Emscripten's EGL has one window, the canvas; the native window is not read.
        layer.egl.surface = eglCreateWindowSurface(layer.egl.display, dc->config, 0, nullptr);
        if (layer.egl.surface == EGL_NO_SURFACE) {
            return FALSE;
        }
    }
    dc->pixelFormat = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC deviceContext) {
    HDC__* dc = LayerLiveDc(deviceContext);
    if (dc == nullptr || dc->pixelFormat == 0 || layer.context.live) {
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, kClientVersion, EGL_NONE};
    const EGLContext context =
        eglCreateContext(layer.egl.display, dc->config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        return nullptr;
    }
    layer.context.live = true;
    layer.context.context = context;
    LayerWatchContext();
    return &layer.context;
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    if (renderContext == nullptr) {
        if (!layer.egl.initialised) {
            return TRUE;
        }
        return eglMakeCurrent(layer.egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) ==
                       EGL_TRUE
                   ? TRUE
                   : FALSE;
    }
    HDC__* dc = LayerLiveDc(deviceContext);
    HGLRC__* context = LiveContext(renderContext);
    if (dc == nullptr || dc->pixelFormat == 0 || context == nullptr) {
        return FALSE;
    }
    if (eglMakeCurrent(layer.egl.display, layer.egl.surface, layer.egl.surface, context->context) !=
        EGL_TRUE) {
        return FALSE;
    }
    AcceptComponentCounts();
    return TRUE;
}

BOOL wglDeleteContext(HGLRC renderContext) {
    HGLRC__* context = LiveContext(renderContext);
    if (context == nullptr) {
        return FALSE;
    }
    eglDestroyContext(layer.egl.display, context->context);
    context->live = false;
    return TRUE;
}

BOOL SwapBuffers(HDC deviceContext) {
    HDC__* dc = LayerLiveDc(deviceContext);
    if (dc == nullptr || dc->pixelFormat == 0) {
        return FALSE;
    }
    LayerCheckContext();
    eglSwapBuffers(layer.egl.display, layer.egl.surface);
    WaitForDisplayFrame();
    return TRUE;
}

namespace {

// wglSwapIntervalEXT: every swap waits for the browser's next display frame,
// which is a wait for the retrace; a page cannot present without it, so only
// an interval of 1 can be had.
BOOL WINAPI SwapIntervalExt(int interval) {
    return interval == 1 ? TRUE : FALSE;
}

} // namespace

PROC wglGetProcAddress(LPCSTR name) {
    if (name == nullptr || !layer.context.live) {
        return nullptr;
    }
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0) {
        return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&SwapIntervalExt));
    }
    return nullptr;
}
