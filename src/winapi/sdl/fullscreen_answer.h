// Answering SDL's fullscreen request where no window manager does (see
// fullscreen_answer.cpp). window.cpp uses this around SDL_ShowWindow, and
// display.cpp around leaving fullscreen; the layer's tests read the count of
// answers.
#pragma once

#include <SDL.h>

struct _XDisplay;

// One answer, from just before a fullscreen window is shown until just after.
struct FullscreenAnswer {
    _XDisplay* display;       // SDL's own connection to the X server
    unsigned long window;     // SDL's X window
    unsigned long netWmState; // the atom SDL's request carries
    int x;                    // where the window was made
    int y;
    int (*previousAfter)(_XDisplay*); // the connection's after-request function before ours
    bool answered;
};

// Prepares an answer for `window` when it is about to be shown fullscreen, or to
// leave fullscreen, on an X display without a window manager; false (and
// nothing done) otherwise.
bool LayerBeginFullscreenAnswer(SDL_Window* window, FullscreenAnswer* answer);
// After SDL's call: stops watching and leaves the window where it was, counting
// the answer if one was given.
void LayerEndFullscreenAnswer(FullscreenAnswer* answer);
// How many fullscreen requests the layer has answered in this process (the
// layer's tests read it).
int LayerFullscreenAnswersGiven();
