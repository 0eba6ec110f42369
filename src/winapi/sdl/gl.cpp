// Pixel formats and GL contexts. SDL fixes a window's GL attributes when it
// makes the window, so CreateWindowExA makes it for the program's own format
// and SetPixelFormat makes the still hidden window again when another format
// is set. Contexts are compatibility profile (immediate mode).
#include "layer.h"
#include "pixel_format.h"

namespace {

// The GL attributes a pixel format descriptor asks for.
GlAttributes GlAttributesOf(const PIXELFORMATDESCRIPTOR& descriptor) {
    GlAttributes attributes = {};
    // Colour bits spread over red, green and blue (5-6-5 for 16); each is a
    // minimum, the visual may well have more.
    const int bits = descriptor.cColorBits;
    const int red = bits / 3 < 8 ? bits / 3 : 8;
    const int green = bits - 2 * red < 8 ? bits - 2 * red : 8;
    attributes.red = descriptor.cRedBits != 0 ? descriptor.cRedBits : red;
    attributes.green = descriptor.cGreenBits != 0 ? descriptor.cGreenBits : green;
    attributes.blue = descriptor.cBlueBits != 0 ? descriptor.cBlueBits : red;
    attributes.alpha = descriptor.cAlphaBits;
    attributes.depth = descriptor.cDepthBits;
    attributes.stencil = descriptor.cStencilBits;
    const int accum = descriptor.cAccumBits / 4;
    attributes.accumRed = descriptor.cAccumRedBits != 0 ? descriptor.cAccumRedBits : accum;
    attributes.accumGreen = descriptor.cAccumGreenBits != 0 ? descriptor.cAccumGreenBits : accum;
    attributes.accumBlue = descriptor.cAccumBlueBits != 0 ? descriptor.cAccumBlueBits : accum;
    attributes.accumAlpha = descriptor.cAccumAlphaBits != 0 ? descriptor.cAccumAlphaBits : accum;
    attributes.doubleBuffer = (descriptor.dwFlags & PFD_DOUBLEBUFFER) != 0 ? 1 : 0;
    return attributes;
}

bool SameAttributes(const GlAttributes& a, const GlAttributes& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha &&
           a.depth == b.depth && a.stencil == b.stencil && a.accumRed == b.accumRed &&
           a.accumGreen == b.accumGreen && a.accumBlue == b.accumBlue &&
           a.accumAlpha == b.accumAlpha && a.doubleBuffer == b.doubleBuffer;
}

// Makes the window again with other GL attributes; the old one stays when the
// new one cannot be made.
bool RemakeWindow(HWND__* window, const GlAttributes& attributes) {
    SDL_Window* old = window->sdlWindow;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(old, &x, &y);
    SDL_GetWindowSize(old, &width, &height);
    const Uint32 keep =
        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE;
    const Uint32 flags = (SDL_GetWindowFlags(old) & keep) | SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    LayerApplyGlAttributes(attributes);
    SDL_Window* made = SDL_CreateWindow(SDL_GetWindowTitle(old), x, y, width, height, flags);
    if (made == nullptr) {
        return false;
    }
    if (window->fullscreenMode && LayerRememberedMode() != nullptr) {
        SDL_SetWindowDisplayMode(made, LayerRememberedMode());
    }
    if (window->shown) {
        SDL_ShowWindow(made);
    }
    SDL_DestroyWindow(old);
    window->sdlWindow = made;
    window->created = attributes;
    return true;
}

} // namespace

GlAttributes LayerDefaultGlAttributes() {
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.cColorBits = 16;
    descriptor.cDepthBits = 16;
    return GlAttributesOf(descriptor);
}

void LayerApplyGlAttributes(const GlAttributes& attributes) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencil);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, attributes.accumRed);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, attributes.accumGreen);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, attributes.accumBlue);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, attributes.accumAlpha);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, attributes.doubleBuffer);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor) {
    HDC__* dc = LayerLiveDc(deviceContext);
    if (dc == nullptr || !dc->window->glCapable || !PixelFormatMeetable(descriptor)) {
        return 0;
    }
    dc->chosen = GlAttributesOf(*descriptor);
    dc->hasChosen = true;
    return kOnlyPixelFormat;
}

BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    HDC__* dc = LayerLiveDc(deviceContext);
    if (dc == nullptr || format != kOnlyPixelFormat || !dc->window->glCapable) {
        return FALSE;
    }
    if (descriptor != nullptr && !PixelFormatMeetable(descriptor)) {
        return FALSE;
    }
    if (descriptor == nullptr && !dc->hasChosen) {
        return FALSE;
    }
    const GlAttributes wanted = descriptor ? GlAttributesOf(*descriptor) : dc->chosen;
    if (dc->pixelFormat != 0) {
        // A window's pixel format is set once for its life.
        return SameAttributes(wanted, dc->window->created) ? TRUE : FALSE;
    }
    // Another program's window keeps the visual it was made with.
    if (!SameAttributes(wanted, dc->window->created) && dc->window->foreignWindow == 0 &&
        !RemakeWindow(dc->window, wanted)) {
        return FALSE;
    }
    dc->pixelFormat = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC deviceContext) {
    HDC__* dc = LayerLiveDc(deviceContext);
    if (dc == nullptr || dc->pixelFormat == 0) {
        return nullptr;
    }
    HGLRC__* record = LayerFreeRecord(layer.contexts);
    if (record == nullptr) {
        return nullptr;
    }
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    LayerApplyGlAttributes(dc->window->created);
    SDL_GLContext context = SDL_GL_CreateContext(dc->window->sdlWindow);
    if (context == nullptr) {
        return nullptr;
    }
    // SDL makes the new context current; wglCreateContext leaves the thread's
    // current context as it was.
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    record->live = true;
    record->context = context;
    return record;
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    if (renderContext == nullptr) {
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0 ? TRUE : FALSE;
    }
    HDC__* dc = LayerLiveDc(deviceContext);
    HGLRC__* context = LayerLiveRecord(layer.contexts, renderContext);
    if (dc == nullptr || context == nullptr || dc->pixelFormat == 0) {
        return FALSE;
    }
    if (SDL_GL_MakeCurrent(dc->window->sdlWindow, context->context) != 0) {
        return FALSE;
    }
    // The show never waits for the vertical retrace; drivers may refuse that.
    SDL_GL_SetSwapInterval(0);
    return TRUE;
}

BOOL wglDeleteContext(HGLRC renderContext) {
    HGLRC__* context = LayerLiveRecord(layer.contexts, renderContext);
    if (context == nullptr) {
        return FALSE;
    }
    if (SDL_GL_GetCurrentContext() == context->context) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    SDL_GL_DeleteContext(context->context);
    context->live = false;
    context->context = nullptr;
    return TRUE;
}

BOOL SwapBuffers(HDC deviceContext) {
    HDC__* dc = LayerLiveDc(deviceContext);
    if (dc == nullptr) {
        return FALSE;
    }
    SDL_GL_SwapWindow(dc->window->sdlWindow);
    return TRUE;
}

namespace {

// wglSwapIntervalEXT of the current context: 1 waits for the vertical retrace
// on every swap, 0 never. False where the driver cannot do what is asked.
BOOL SwapIntervalExt(int interval) {
    if (SDL_GL_GetCurrentContext() == nullptr) {
        return FALSE;
    }
    return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE;
}

} // namespace

PROC wglGetProcAddress(LPCSTR name) {
    if (name == nullptr || SDL_GL_GetCurrentContext() == nullptr) {
        return nullptr;
    }
    if (SDL_strcmp(name, "wglSwapIntervalEXT") == 0) {
        // The function's own type is not PROC's: the caller casts it back.
        return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&SwapIntervalExt));
    }
    return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
}
