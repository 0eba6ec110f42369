// The program's one window, its display mode and its OpenGL context.
#pragma once

#include "monitor_device.h"
#include "stored_bool.h"
#include "win_api.h"

// The window, its device context and GL context, and the display mode's flag.
// All zero when the program starts.
struct RenderWindowState {
    // Zero means none. Each is stored as soon as the window system returns it.
    HWND windowHandle;
    HDC deviceContext;
    HGLRC renderContext;
    // True while the display mode is to be switched for the window.
    StoredBool isFullscreen;
    // --desktop: a borderless window over the whole screen at its present
    // mode, with the cursor hidden; isFullscreen is false then.
    StoredBool coversDesktop;
    // --geometry: the size given to CreateRenderWindow is the window's
    // inside, not its outer size; for a window only, not fullscreen.
    StoredBool sizesInside;
    // The monitor to run on (--monitor): 0 is the primary, then the others on
    // the desktop in the system's order.
    int monitor;
    // The display device of that monitor, found when the window opens.
    MonitorDeviceName monitorDevice;
    // As a screen saver drawing into a window it did not make (--root,
    // --window-id, /p): true, and hostWindow is that window (null when the
    // system named none). The show's own is a child that fills it, with no
    // focus taken, no cursor hidden and no mode switched.
    StoredBool inHost;
    HWND hostWindow;
    // A screen saver's /s: the window that covers the screen is the topmost.
    StoredBool topmost;
    // True while DestroyRenderWindow takes the window down: a WM_DESTROY at
    // any other time is the host window taking the show's with it.
    StoredBool tearingDown;
};

extern RenderWindowState renderWindow;

// Opens the window (fullscreen at width x height x colorBits when asked and the
// mode is offered, or windowed if the user agrees, width x height then being
// its outer size, or its inside with sizesInside; with coversDesktop at the
// screen's size instead, switching nothing; inHost inside hostWindow at its
// size, after one line on stderr and false when there is no such window),
// makes its GL context current and initialises the scene. The window class
// "OpenGl" is registered with the caller's windowProcedure, which gets every
// message of the window from then on, the ones sent while it is made among
// them. False after a failure that has already been shown to the user and
// cleaned up after.
bool CreateRenderWindow(const char* title, int width, int height, int colorBits,
                        StoredBool fullscreen, WNDPROC windowProcedure);

// The window went away with its host: lets go of the GL context and forgets
// every handle (there is nothing left to release them from), and posts the
// quit message with 0. Called from WM_DESTROY.
void LetGoOfLostWindow();

// Restores the display mode and releases whatever of context, device context
// and window exists; any mix of held and zero handles is fine.
void DestroyRenderWindow();
