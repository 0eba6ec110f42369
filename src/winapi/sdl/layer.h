// The records behind the SDL layer's handles and the few helpers that the
// layer's files (src/winapi/sdl/) share. Only the layer includes this header.
#pragma once

#include "layer_steps.h"
#include "win_api.h"

#include <SDL.h>

// What a pixel format asks of SDL's GL attributes.
struct GlAttributes {
    int red;
    int green;
    int blue;
    int alpha;
    int depth;
    int stencil;
    int accumRed;
    int accumGreen;
    int accumBlue;
    int accumAlpha;
    int doubleBuffer;
};

// A window's own device context (the class is CS_OWNDC).
struct HDC__ {
    HWND__* window;
    int pixelFormat; // 0 until SetPixelFormat
    GlAttributes chosen;
    bool hasChosen;
};

struct HWND__ {
    bool live;
    WindowCommon common; // its procedure, the last size reported, its destruction
    SDL_Window* sdlWindow;
    DWORD style;
    int outerWidth; // the size CreateWindowExA was given
    int outerHeight;
    bool glCapable;       // made with SDL_WINDOW_OPENGL
    GlAttributes created; // the GL attributes the SDL window was made with
    bool fullscreenMode;  // SDL's fullscreen window in the remembered display mode once shown
    bool shown;
    bool minimised;
    bool active;
    // The window system gave a client size other than the one asked for: the
    // next PeekMessageA reports it again, after whatever the program set up
    // for the asked size once the window was shown.
    bool sizeReportDue;
    // Another program's window that this one is (a child made in it), or 0.
    unsigned long foreignWindow;
    // That window has gone: WM_DESTROY is due at the next PeekMessageA.
    bool hostGone;
    HDC__ dc;
};

struct HGLRC__ {
    bool live;
    SDL_GLContext context;
};

const int kLayerMaxWindows = 4;

// The display mode ChangeDisplaySettingsA accepted, and the cursor counter.
struct DisplayState {
    SDL_DisplayMode rememberedMode;
    bool modeRemembered;
    int modeDisplay; // the SDL display it is for
    // The guardian switched that display's output: a window to run in the
    // mode covers the output as a borderless window, not as SDL's fullscreen one.
    bool outputSwitched;
    // The display already runs the mode: a window to run in it is SDL's
    // fullscreen window at the desktop's own mode, which switches nothing and
    // so puts nothing back when it ends (SDL would put back the mode it saw at
    // its start, undoing one the user chose meanwhile).
    bool modeIsDesktops;
    int cursorCounter; // the cursor is shown while this is >= 0
};

// What the layer holds between calls for the session, in one record: ending
// the session resets it with one assignment, so nothing of it can be left
// behind. A few records stand apart, each in its own file, because they must
// outlive that reset or are read where the record must not be touched:
//   - display_guardian.cpp's guardian: the process that puts the display mode
//     back outlives the session; ending it asks that process for the restore
//     after the reset.
//   - box_wait.cpp's wait and session.cpp's exit handlers: a signal handler
//     and the fork hook read the wait (in SDL's box process too), and the hook
//     and the exit handler are installed once for the process.
//   - display_lost.cpp's show process and foreign_window.cpp's error trap:
//     read by Xlib's error handlers, which are the process's, not the
//     session's, and installed once.
//   - fullscreen_answer.cpp's answer: watched only inside one SDL call, from
//     Xlib's after-request hook, and the count of answers for the process.
//   - guardian_randr.cpp's failed-request flag: in the guardian's own process.
// The common half keeps the waitable timers (handles that stay valid for the
// process) and the screen-saver question (only while it is asked) itself.
struct LayerState {
    // SDL's video runs on X11 (found once, when the video starts).
    bool onX11;
    WindowClasses classes;
    HWND__ windows[kLayerMaxWindows];
    HGLRC__ contexts[kLayerMaxWindows];
    // The window that has the keyboard focus, or null.
    HWND__* focusWindow;
    DisplayState display;
    MessageQueue queue; // its buffer is freed when the session ends
};

extern LayerState layer;

// The record of a fixed table that `handle` points at, if it is in use; else null.
template <typename Record, int count>
Record* LayerLiveRecord(Record (&records)[count], const Record* handle) {
    for (Record& record : records) {
        if (&record == handle && record.live) {
            return &record;
        }
    }
    return nullptr;
}

// The first record of a fixed table that is not in use, or null when all are.
template <typename Record, int count> Record* LayerFreeRecord(Record (&records)[count]) {
    for (Record& record : records) {
        if (!record.live) {
            return &record;
        }
    }
    return nullptr;
}

// The helpers below are grouped by the file that holds them, the lowest
// first. Calls between the layer's files run one way, from the files that
// implement win_api.h down to the ones beneath them:
//   window.cpp -> gl.cpp -> display.cpp -> session.cpp -> messages.cpp
//   -> window_reports.cpp -> foreign_window.cpp -> window_table.cpp, with
//   cursor.cpp, screen_saver.cpp, display_lost.cpp, display_open.cpp,
//   box_wait.cpp, keys.cpp, fullscreen_answer.cpp and the guardian beneath
//   whoever uses them; screen_metrics.cpp calls session.cpp, and clock.cpp
//   calls messages.cpp.
// The common half (core/) sits beside them: the layer's files call into it,
// and it calls down only into the steps of layer_steps.h, which
// window_table.cpp, session.cpp, messages.cpp, screen_saver.cpp and clock.cpp
// define, none of which calls the core file that calls it.
// Only the window procedures call back up (into DefWindowProcA, DestroyWindow).

// window_table.cpp: the live window record behind a handle or SDL window, or null.
HWND__* LayerLiveWindow(HWND window);
HWND__* LayerWindowFromSdl(SDL_Window* sdlWindow);
HDC__* LayerLiveDc(HDC deviceContext);
// (It also holds the steps of layer_steps.h that read the layer's record.)

// window_reports.cpp: sends WM_ACTIVATE only when what it reports has changed.
void LayerReportActivation(HWND__* window, bool active, bool minimised);
// Sends WM_SIZE with the window's present client size, when that has changed.
void LayerReportClientSize(HWND__* window);
// Sends WM_SIZE again to each window whose real size is due (sizeReportDue).
void LayerReportDueSizes();

// foreign_window.cpp: the root window of the display, 0 without one.
unsigned long LayerRootWindow();
// The size of another program's window; false when there is no such window.
bool LayerReadForeignWindow(HWND window, int* width, int* height);
// An SDL window with GL over another program's window, watched for its size
// and its end; null when there is no such window.
SDL_Window* LayerWrapForeignWindow(HWND window);
// Takes a raw X event: a foreign window's end marks its record hostGone.
void LayerNoteForeignEvent(const SDL_SysWMmsg* message);

// cursor.cpp: applies the ShowCursor counter to SDL.
void LayerApplyCursor();

// display_lost.cpp: from now on a lost X display ends the process with exit
// code 1 and one line on stderr, wherever it is noticed.
void LayerWatchDisplay();
// Talks to the display, so that a lost one is noticed now.
void LayerCheckDisplay();

// box_wait.cpp: around a message box, SIGTERM and SIGINT end the show at once,
// and the process that draws the box ends with the show.
void LayerBeginBoxWait();
void LayerEndBoxWait();

// messages.cpp: from now on SDL hands key events straight to the layer's
// message queue.
void LayerTakeKeyEvents();
// Drops the queued messages of a window that is going away.
void LayerPurgeMessages(HWND__* window);
// (LayerForgetWindow of layer_steps.h is here: its messages, the focus, its
// SDL window.)
// Whether PeekMessageA has a message to hand out, once SDL has taken in what
// the display has sent so far.
bool LayerMessageWaiting();
// The file descriptor of the X connection SDL's windows live on, readable when
// the display sends something new; -1 without one.
int LayerDisplayConnection();

// display_open.cpp: before and after SDL's video starts, and when it could
// not start, without an X or Wayland display to show on, one line on stderr
// and the process ends with exit code 1.
void LayerRequireDisplay();
void LayerCheckVideoDriver();
void LayerExplainFailedVideo();

// session.cpp: starts SDL's video once (with the exit guarantees); false when
// it cannot.
bool LayerStartVideo();

// display.cpp: the display mode ChangeDisplaySettingsA accepted, or null.
const SDL_DisplayMode* LayerRememberedMode();
// The primary display's top-left corner, where the program's (0, 0) is.
SDL_Point LayerPrimaryCorner();
// Puts a shown fullscreen window into the remembered mode, checking that it took.
void LayerEnterRememberedMode(HWND__* window);

// gl.cpp: the attributes the program's own pixel format asks for.
GlAttributes LayerDefaultGlAttributes();
// Sets SDL's GL attributes for the next window or context.
void LayerApplyGlAttributes(const GlAttributes& attributes);
