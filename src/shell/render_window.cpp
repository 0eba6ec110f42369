// The render window, its display mode and its OpenGL context.
#include "render_window.h"

#include "scene.h"
#include "main_loop.h"

#include <cstring>

RenderWindowState renderWindow;

namespace {

const char kClassName[] = "OpenGl";
const char kErrorCaption[] = "Error";
const char kShutdownCaption[] = " Shutdown Error";

// A failure after the window exists: tear everything down first, so that the
// box comes up on the normal desktop, then tell the user.
bool FailAfterWindow(const char* text) {
    DestroyRenderWindow();
    MessageBoxA(nullptr, text, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void ShowShutdownError(const char* text) {
    MessageBoxA(nullptr, text, kShutdownCaption, MB_OK | MB_ICONERROR);
}

} // namespace

bool CreateRenderWindow(const char* title, int width, int height, int colorBits,
                        StoredBool fullscreen) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    renderWindow.isFullscreen = fullscreen;

    WNDCLASSA windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) {
        MessageBoxA(nullptr, "Failed To Register The Window Class.", kErrorCaption,
                    MB_OK | MB_ICONERROR);
        return false;
    }

    if (renderWindow.isFullscreen) {
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof(mode));
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmBitsPerPel = static_cast<DWORD>(colorBits);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
            if (MessageBoxA(nullptr,
                            "This FullScreen Mode Is Not Supported. Use Windowed Mode Instead?",
                            "Vunt GL", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
                renderWindow.isFullscreen = kStoredFalse;
            } else {
                MessageBoxA(nullptr, "Program Will Now Close.", kErrorCaption,
                            MB_OK | MB_ICONERROR);
                return false;
            }
        }
    }

    DWORD exStyle;
    DWORD style;
    if (renderWindow.isFullscreen) {
        exStyle = WS_EX_APPWINDOW;
        style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        ShowCursor(FALSE);
    } else {
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }

    // width x height is the outer size, frame and caption included.
    renderWindow.windowHandle = CreateWindowExA(exStyle, kClassName, title, style, 0, 0, width,
                                                height, nullptr, nullptr, instance, nullptr);
    if (!renderWindow.windowHandle) {
        return FailAfterWindow("Window creation error.");
    }

    // Double-buffered RGBA with a 16-bit depth buffer; no alpha, accumulation,
    // stencil or auxiliary planes (every field not set here stays zero).
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(colorBits);
    descriptor.cDepthBits = 16;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    renderWindow.deviceContext = GetDC(renderWindow.windowHandle);
    if (!renderWindow.deviceContext) {
        return FailAfterWindow("Cant't create a GL device context.");
    }
    int pixelFormat = ChoosePixelFormat(renderWindow.deviceContext, &descriptor);
    if (pixelFormat == 0) {
        return FailAfterWindow("Cant't Find A Suitable PixelFormat.");
    }
    if (!SetPixelFormat(renderWindow.deviceContext, pixelFormat, &descriptor)) {
        return FailAfterWindow("Cant't set PixelFormat.");
    }
    renderWindow.renderContext = wglCreateContext(renderWindow.deviceContext);
    if (!renderWindow.renderContext) {
        return FailAfterWindow("Cant't create a GL rendering context.");
    }
    if (!wglMakeCurrent(renderWindow.deviceContext, renderWindow.renderContext)) {
        return FailAfterWindow("Cant't activate the GL rendering context.");
    }

    ShowWindow(renderWindow.windowHandle, SW_SHOW);
    SetForegroundWindow(renderWindow.windowHandle);
    SetFocus(renderWindow.windowHandle);
    // The requested size, not the client size: the next WM_SIZE corrects it
    // in windowed mode.
    ResizeScene(width, height);
    if (!InitScene()) {
        return FailAfterWindow("initialization failed.");
    }
    return true;
}

void DestroyRenderWindow() {
    if (renderWindow.isFullscreen) {
        ChangeDisplaySettingsA(nullptr, 0);
        ShowCursor(TRUE);
    }
    // Every step runs whatever happened before it; a failed release is shown
    // and its handle forgotten.
    if (renderWindow.renderContext) {
        if (!wglMakeCurrent(renderWindow.deviceContext, nullptr)) {
            ShowShutdownError("Release of DC and RC failed.");
        }
        if (!wglDeleteContext(renderWindow.renderContext)) {
            ShowShutdownError("Release of Rendering Context failed.");
            renderWindow.renderContext = nullptr;
        }
    }
    if (renderWindow.deviceContext &&
        !ReleaseDC(renderWindow.windowHandle, renderWindow.deviceContext)) {
        ShowShutdownError("Release of Device Context failed.");
        renderWindow.deviceContext = nullptr;
    }
    if (renderWindow.windowHandle && !DestroyWindow(renderWindow.windowHandle)) {
        ShowShutdownError("Could not release hWnd.");
        renderWindow.windowHandle = nullptr;
    }
}
