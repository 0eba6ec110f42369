// The guardian's steps on the X screen, through the RandR extension (1.3):
// reading the screen's state, finding a mode and putting the screen into a
// state. Only the guardian's process (guardian_process.cpp) uses them, on an X
// connection of its own.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// What the guardian knows of the screen: its size, and the one output it
// switches with the CRTC that drives it.
struct ScreenState {
    int width;
    int height;
    int widthMm;
    int heightMm;
    RROutput output;
    RRCrtc crtc;
    RRMode mode;
    int x;
    int y;
    Rotation rotation;
};

// From now on X errors on the connection are noted for RandrApplyScreen
// instead of ending the process.
void RandrNoteErrors();
// Whether the server offers RandR 1.3 or later.
bool RandrUsable(Display* display);
// Reads the screen's state; false when no output is driven (no RandR 1.3).
// Sets *xwayland when the output is one of Xwayland's.
bool RandrReadScreen(Display* display, ScreenState* state, bool* xwayland);
// The output's first mode of exactly width x height (the output lists its
// preferred modes first), or None.
RRMode RandrFindOutputMode(Display* display, const ScreenState& state, int width, int height);
// Puts the screen into a state: the CRTC off, the screen resized, the CRTC on
// in the new mode, all under one server grab. False when the server refused.
bool RandrApplyScreen(Display* display, const ScreenState& state);
// Whether the screen `now` runs the size and mode of `mode`.
bool RandrRunsMode(const ScreenState& now, const ScreenState& mode);
// The desktop's mode back, but only from the mode switched to: a mode the user
// chose meanwhile stays. Back at the desktop's size, its millimetre size is
// put back too (a switch there and back through other code can shrink it).
void RandrRestoreIfStillSwitched(Display* display, const ScreenState& desktop,
                                 const ScreenState& switched);
