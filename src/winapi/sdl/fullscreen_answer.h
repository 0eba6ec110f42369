// Answering SDL's fullscreen request where no window manager does (see
// fullscreen_answer.cpp). Only window.cpp uses this, around SDL_ShowWindow,
// and the layer's tests read the count of answers.
#pragma once

#include <SDL.h>

#include <atomic>
#include <thread>

struct _XDisplay;

// One answer, from just before a fullscreen window is shown until just after.
struct FullscreenAnswer {
    _XDisplay* display;       // the helper's own connection to the X server
    unsigned long window;     // SDL's X window
    unsigned long netWmState; // the atom SDL's request carries
    int x;                    // where the window was made
    int y;
    int wake[2]; // a pipe: a byte in it ends the helper
    std::thread helper;
    std::atomic<bool> answered;
};

// Prepares an answer for `window` when it is about to be shown fullscreen on an
// X display without a window manager; false (and nothing done) otherwise.
bool LayerBeginFullscreenAnswer(SDL_Window* window, FullscreenAnswer* answer);
// After SDL_ShowWindow: ends the helper and leaves the window where it was
// made, counting the answer if the helper gave one.
void LayerEndFullscreenAnswer(FullscreenAnswer* answer);
// How many fullscreen requests the layer has answered in this process (the
// layer's tests read it).
int LayerFullscreenAnswersGiven();
