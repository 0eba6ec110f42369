// The records behind the web layer's handles and the helpers that the layer's
// files (src/winapi/web/) share. Only the layer includes this header.
//
// The one window is the page's canvas (#canvas), its GL context comes through
// Emscripten's EGL with the fixed-function emulation, and the page itself
// (page/show_page.js) draws the message boxes. The browser's events arrive
// only while the program has handed the browser its turn (browser_turn.cpp);
// their callbacks only record, and PeekMessageA passes what they recorded on.
#pragma once

#include "layer_steps.h"
#include "win_api.h"

#include <EGL/egl.h>

// The canvas's own device context (the class is CS_OWNDC).
struct HDC__ {
    HWND__* window;
    int pixelFormat; // 0 until SetPixelFormat
    EGLConfig config;
};

const int kLayerTitleLength = 256;

struct HWND__ {
    bool live;
    WindowCommon common;           // its procedure, the last size reported, its destruction
    char title[kLayerTitleLength]; // the page's title while the window is shown
    DWORD style;
    int width; // the size CreateWindowExA was given: the canvas's size outside fullscreen
    int height;
    bool shown;
    bool active;
    HDC__ dc;
};

struct HGLRC__ {
    bool live;
    EGLContext context;
};

const int kLayerKeyCount = 256;

// The EGL objects behind the canvas, made once.
struct EglState {
    EGLDisplay display;
    EGLSurface surface;
    bool initialised;
};

struct LayerState {
    WindowClasses classes;
    HWND__ window; // the canvas; one window at a time
    HGLRC__ context;
    bool focused;
    bool keyHeld[kLayerKeyCount]; // by virtual-key code, as the last key event left it
    // The canvas's displayed size or the screen's pixel ratio may have
    // changed (fullscreen entered or left, the page laid out anew): the next
    // PeekMessageA fits the drawing buffer and reports it. Written from the
    // page's observers too (a byte of the program's memory).
    bool sizeChangeDue;
    // The display mode the program switched to: the page holds the screen
    // (the browser's fullscreen) and the drawing buffer has the mode's size,
    // scaled by the page to fill the screen. Lost when fullscreen ends.
    bool modeSet;
    int modeWidth;
    int modeHeight;
    int cursorCounter; // the cursor is shown over the canvas while this is >= 0
    bool contextLost;  // the browser took the WebGL context away
    EglState egl;
    MessageQueue queue;
};

extern LayerState layer;

// The canvas, as the HTML5 API names elements.
const char kLayerCanvas[] = "#canvas";

// The helpers below are grouped by the file that holds them, the lowest
// first. Calls between the layer's files run one way, from the files that
// implement win_api.h down to the ones beneath them:
//   window.cpp -> messages.cpp -> canvas_size.cpp -> window_table.cpp, and
//   gl.cpp -> window_table.cpp, with keys.cpp, browser_turn.cpp,
//   context_lost.cpp and wake_lock.cpp beneath whoever uses them;
//   messages.cpp also calls display.cpp (LayerModeLost); clock.cpp calls
//   messages.cpp; display.cpp, message_box.cpp and screen_metrics.cpp call
//   none of them.
// The common half (core/) sits beside them: the layer's files call into it,
// and it calls down only into the steps of layer_steps.h, which
// window_table.cpp, messages.cpp, wake_lock.cpp and clock.cpp define, none of
// which calls the core file that calls it.
// Only the window procedure calls back up (into DefWindowProcA, DestroyWindow).

// window_table.cpp: the live window record behind a handle, or null. (It
// also holds the steps of layer_steps.h that read the layer's record.)
HWND__* LayerLiveWindow(HWND window);
HDC__* LayerLiveDc(HDC deviceContext);

// canvas_size.cpp: gives the drawing buffer the size it should have now and reports it: the
// display mode's while one is set, else the canvas's displayed size times the
// screen's pixel ratio (the window's size while the canvas is not laid out).
void LayerFitCanvas(HWND__* window);
// The user left the fullscreen that held the display mode: the mode is over,
// and the cursor it hid is shown over the canvas again (display.cpp).
void LayerModeLost();

// messages.cpp: queues a message for PeekMessageA.
void LayerPost(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam);
// From now on the canvas's key, focus and fullscreen events reach the layer.
void LayerListen();
void LayerStopListening();
// Drops the queued messages of a window that is going away.
void LayerPurgeMessages(HWND__* window);
// (LayerForgetWindow of layer_steps.h is here too: its messages, the
// listening, the wake lock, the page's title.)
// Whether PeekMessageA has something to do: a message, or a size change due.
bool LayerMessageWaiting();

// context_lost.cpp: from now on a loss of the canvas's WebGL context is noted;
// LayerCheckContext ends the show (one line, exit code 1) once it has come.
void LayerWatchContext();
void LayerCheckContext();
