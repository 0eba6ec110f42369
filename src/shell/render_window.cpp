// The render window, its display mode and its OpenGL context.
#include "render_window.h"

#include "monitor_device.h"
#include "program_name.h"
#include "scene.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

RenderWindowState renderWindow;

namespace {

const char kClassName[] = "OpenGl";
const char kErrorCaption[] = "Error";
const char kShutdownCaption[] = " Shutdown Error";
const BYTE kDepthBits = 16;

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

// Registers the class "OpenGl" with the window procedure, the system icon and
// the arrow cursor. A failure is shown; nothing needs tearing down then.
bool RegisterWindowClass(HINSTANCE instance, WNDPROC windowProcedure) {
    WNDCLASSA windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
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
    return true;
}

// Finds the display device of renderWindow.monitor, and shows a box when
// there is no such monitor.
bool FindMonitor() {
    if (FindMonitorDevice(renderWindow.monitor, &renderWindow.monitorDevice)) {
        return true;
    }
    MessageBoxA(nullptr, "There Is No Such Monitor.", kErrorCaption, MB_OK | MB_ICONERROR);
    return false;
}

// The device name of the window's monitor for the Ex calls, null for the
// primary.
LPCSTR WindowMonitorDevice() {
    return MonitorDevice(renderWindow.monitorDevice);
}

// The monitor's top-left corner on the desktop: (0, 0) for the primary.
POINT MonitorCorner() {
    POINT corner = {0, 0};
    if (WindowMonitorDevice() == nullptr) {
        return corner;
    }
    DEVMODEA current;
    std::memset(&current, 0, sizeof(current));
    current.dmSize = sizeof(current);
    if (EnumDisplaySettingsA(WindowMonitorDevice(), ENUM_CURRENT_SETTINGS, &current) &&
        (current.dmFields & DM_POSITION) != 0) {
        corner.x = current.dmPosition.x;
        corner.y = current.dmPosition.y;
    }
    return corner;
}

// Switches the monitor's display mode, or takes it back (mode null).
LONG ChangeMonitorMode(DEVMODEA* mode, DWORD flags) {
    if (WindowMonitorDevice() == nullptr) {
        return ChangeDisplaySettingsA(mode, flags);
    }
    return ChangeDisplaySettingsExA(WindowMonitorDevice(), mode, nullptr, flags, nullptr);
}

// When fullscreen: switches the display to width x height x colorBits, or, when
// that mode is refused, asks to run in a window instead (which clears
// isFullscreen). False when the user declines; that has been shown too, and
// nothing has changed.
bool SwitchDisplayModeOrAsk(int width, int height, int colorBits) {
    if (!renderWindow.isFullscreen) {
        return true;
    }
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(colorBits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ChangeMonitorMode(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
        return true;
    }
    if (MessageBoxA(nullptr, "This FullScreen Mode Is Not Supported. Use Windowed Mode Instead?",
                    "Vunt GL", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        renderWindow.isFullscreen = kStoredFalse;
        return true;
    }
    MessageBoxA(nullptr, "Program Will Now Close.", kErrorCaption, MB_OK | MB_ICONERROR);
    return false;
}

// A window over the whole screen: width x height become the screen's size in
// its present mode (kept as they are where the system cannot tell it).
void CoverTheScreen(int* width, int* height) {
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    DEVMODEA current;
    std::memset(&current, 0, sizeof(current));
    current.dmSize = sizeof(current);
    if (WindowMonitorDevice() != nullptr &&
        EnumDisplaySettingsA(WindowMonitorDevice(), ENUM_CURRENT_SETTINGS, &current) &&
        (current.dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT)) == (DM_PELSWIDTH | DM_PELSHEIGHT)) {
        screenWidth = static_cast<int>(current.dmPelsWidth);
        screenHeight = static_cast<int>(current.dmPelsHeight);
    }
    if (screenWidth > 0 && screenHeight > 0) {
        *width = screenWidth;
        *height = screenHeight;
    }
}

// The window to draw into as a screen saver exists; else one line on stderr.
bool FindHostWindow() {
    if (IsWindow(renderWindow.hostWindow)) {
        return true;
    }
    std::fprintf(
        stderr, TEMBROLIS_PROGRAM_NAME ": there is no window 0x%llx to draw into\n",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(renderWindow.hostWindow)));
    std::fflush(stderr);
    return false;
}

// A child window fills its host: width x height become the host's client size.
void FillTheHost(int* width, int* height) {
    RECT client = {0, 0, 0, 0};
    if (GetClientRect(renderWindow.hostWindow, &client)) {
        *width = static_cast<int>(client.right - client.left);
        *height = static_cast<int>(client.bottom - client.top);
    }
}

// Creates the hidden window with the styles of the mode (hiding the cursor
// when fullscreen) in the monitor's corner and stores it in windowHandle;
// false when there is none.
bool CreateTheWindow(const char* title, int width, int height, HINSTANCE instance) {
    DWORD exStyle;
    DWORD style;
    if (renderWindow.inHost) {
        // Inside another program's window, at its corner.
        renderWindow.windowHandle = CreateWindowExA(
            0, kClassName, title, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
            width, height, renderWindow.hostWindow, nullptr, instance, nullptr);
        return renderWindow.windowHandle != nullptr;
    }
    if (renderWindow.isFullscreen || renderWindow.coversDesktop) {
        exStyle = renderWindow.topmost ? WS_EX_APPWINDOW | WS_EX_TOPMOST : WS_EX_APPWINDOW;
        style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        ShowCursor(FALSE);
    } else {
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }
    // width x height is the outer size, frame and caption included.
    const POINT corner = MonitorCorner();
    renderWindow.windowHandle =
        CreateWindowExA(exStyle, kClassName, title, style, corner.x, corner.y, width, height,
                        nullptr, nullptr, instance, nullptr);
    return renderWindow.windowHandle != nullptr;
}

// Gives the window's device context a pixel format of colorBits colour bits and
// makes a GL context current on it, storing each handle as it comes. Returns
// null, or the text that says which step failed.
const char* SetUpGlContext(int colorBits) {
    // Double-buffered RGBA with a 16-bit depth buffer; no alpha, accumulation,
    // stencil or auxiliary planes (every field not set here stays zero).
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(colorBits);
    descriptor.cDepthBits = kDepthBits;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    renderWindow.deviceContext = GetDC(renderWindow.windowHandle);
    if (!renderWindow.deviceContext) {
        return "Cant't create a GL device context.";
    }
    const int pixelFormat = ChoosePixelFormat(renderWindow.deviceContext, &descriptor);
    if (pixelFormat == 0) {
        return "Cant't Find A Suitable PixelFormat.";
    }
    if (!SetPixelFormat(renderWindow.deviceContext, pixelFormat, &descriptor)) {
        return "Cant't set PixelFormat.";
    }
    renderWindow.renderContext = wglCreateContext(renderWindow.deviceContext);
    if (!renderWindow.renderContext) {
        return "Cant't create a GL rendering context.";
    }
    if (!wglMakeCurrent(renderWindow.deviceContext, renderWindow.renderContext)) {
        return "Cant't activate the GL rendering context.";
    }
    return nullptr;
}

// A window whose inside is to be width x height (sizesInside): it was made
// with that as its outer size, and once shown, with its frame known, it grows
// by what the frame and caption take of it. WM_SIZE then tells the scene.
void FitInside(int width, int height) {
    RECT inside;
    if (!GetClientRect(renderWindow.windowHandle, &inside)) {
        return;
    }
    const int wider = width - (inside.right - inside.left);
    const int taller = height - (inside.bottom - inside.top);
    if (wider != 0 || taller != 0) {
        SetWindowPos(renderWindow.windowHandle, nullptr, 0, 0, width + wider, height + taller,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Shows the window, brings it to the front and gives it the keyboard focus;
// inside a host it is only shown.
void ShowTheWindow() {
    ShowWindow(renderWindow.windowHandle, SW_SHOW);
    if (renderWindow.inHost) {
        return;
    }
    SetForegroundWindow(renderWindow.windowHandle);
    SetFocus(renderWindow.windowHandle);
}

} // namespace

bool CreateRenderWindow(const char* title, int width, int height, int colorBits,
                        StoredBool fullscreen, WNDPROC windowProcedure) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    renderWindow.isFullscreen = fullscreen;
    if (renderWindow.inHost && !FindHostWindow()) {
        return false;
    }
    if (!RegisterWindowClass(instance, windowProcedure) || !FindMonitor() ||
        !SwitchDisplayModeOrAsk(width, height, colorBits)) {
        return false;
    }
    if (renderWindow.inHost) {
        FillTheHost(&width, &height);
    } else if (renderWindow.coversDesktop) {
        CoverTheScreen(&width, &height);
    }
    if (!CreateTheWindow(title, width, height, instance)) {
        return FailAfterWindow("Window creation error.");
    }
    if (const char* failure = SetUpGlContext(colorBits)) {
        return FailAfterWindow(failure);
    }
    ShowTheWindow();
    if (renderWindow.sizesInside && !renderWindow.isFullscreen && !renderWindow.coversDesktop) {
        FitInside(width, height);
    }
    // The requested size, not the client size: the next WM_SIZE corrects it
    // in windowed mode (with sizesInside it is the client size).
    ResizeScene(width, height);
    if (!InitScene()) {
        return FailAfterWindow("initialization failed.");
    }
    return true;
}

void LetGoOfLostWindow() {
    if (renderWindow.renderContext) {
        wglMakeCurrent(renderWindow.deviceContext, nullptr);
        wglDeleteContext(renderWindow.renderContext);
    }
    renderWindow.renderContext = nullptr;
    renderWindow.deviceContext = nullptr;
    renderWindow.windowHandle = nullptr;
    PostQuitMessage(0);
}

void DestroyRenderWindow() {
    renderWindow.tearingDown = kStoredTrue;
    if (renderWindow.isFullscreen) {
        ChangeMonitorMode(nullptr, 0);
        ShowCursor(TRUE);
    } else if (renderWindow.coversDesktop) {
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
    renderWindow.tearingDown = kStoredFalse;
}
