// The program's spine: the main loop, the window procedure and the keyboard
// controls that steer the scene.
#pragma once

#include "show_options.h"
#include "stored_bool.h"
#include "win_api.h"

constexpr int kVirtualKeyCount = 256;

// The state of the main loop, the window procedure and the controls. All zero
// when the program starts.
struct MainLoopState {
    // The state of every virtual key, set on WM_KEYDOWN, cleared on WM_KEYUP.
    StoredBool keyDown[kVirtualKeyCount];
    // The keys newly pressed since the last idle pass, set on a WM_KEYDOWN that
    // finds the key up and cleared at the end of every idle pass. A key tapped
    // while the loop was busy (its press and release both taken between two
    // idle passes) thus still counts as held on the next pass, and only then
    // as released.
    StoredBool keyPressedSincePass[kVirtualKeyCount];
    // True while frames are to be drawn, that is while the window is not minimised.
    StoredBool isActive;
    // Edge latches of keypad +, keypad - and Space.
    StoredBool plusLatch;
    StoredBool minusLatch;
    StoredBool spaceLatch;
    // The exit code the program entry ends the process with.
    int exitCode;
    // How the show runs as a screen saver, from RunMainLoop's options: the
    // window procedure lets the system's screen saver run for any saver, and
    // ends one over the screen on the first input.
    SaverRole saver;
    // A screen saver over the screen (SaverRole::kFullscreen) ends when the
    // mouse moves more than kSaverMouseSlack pixels from where the first
    // WM_MOUSEMOVE found it.
    bool saverMouseSeen;
    int saverMouseX;
    int saverMouseY;
};

// How far the mouse may move before it ends a screen saver over the screen.
constexpr int kSaverMouseSlack = 4;

extern MainLoopState mainLoop;

// Creates the render window with WindowProc as its window procedure
// (fullscreen, or as the options ask; all zero is the show without options),
// runs the message loop until the quit message or Esc, and tears the window
// down. Returns 0 when creation fails, else the wParam of the last message
// taken.
int RunMainLoop(const ShowOptions& options);

// The window procedure of the class "OpenGl".
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Applies the keyboard controls to sceneControls and ends the idle pass's view
// of the keys; called once at the end of every idle pass.
void ApplyControls();
