// The guardian's steps on the X screen, through the RandR extension (1.3):
// reading the whole layout (the screen's size and every CRTC), finding the
// output the show runs on and a mode of it, putting the screen into a layout,
// and putting back what the show changed. Only the guardian's process
// (guardian_process.cpp) uses them, on an X connection of its own.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

const int kMaxLayoutCrtcs = 32;
const int kMaxCrtcOutputs = 8;

// What one CRTC shows: a mode at a place, turned so, on these outputs; mode
// None when it is off.
struct CrtcState {
    RRCrtc crtc;
    RRMode mode;
    int x;
    int y;
    Rotation rotation;
    int outputCount;
    RROutput outputs[kMaxCrtcOutputs];
};

// The whole layout: the screen's size in pixels and millimetres, the primary
// output and every CRTC.
struct ScreenLayout {
    int width;
    int height;
    int widthMm;
    int heightMm;
    RROutput primary;
    int crtcCount;
    CrtcState crtcs[kMaxLayoutCrtcs];
};

// From now on X errors on the connection are noted for the steps that check
// them instead of ending the process.
void RandrNoteErrors();
// Whether the server offers RandR 1.3 or later; if so, the connection from
// now on hears of every change of the screen's size (its millimetres too).
bool RandrUsable(Display* display);
// Reads the present layout; false when the server gives none.
bool RandrReadLayout(Display* display, ScreenLayout* layout);
// Whether any output is one of Xwayland's.
bool RandrIsXwayland(Display* display);
// The output the show runs on: index 0 is the primary output, then the others
// in the server's order, counting only outputs that a CRTC drives and that are
// not disconnected (the order SDL numbers its displays in). None when there is
// no such output. `resources` are the screen's present ones.
RROutput RandrOutputAt(Display* display, XRRScreenResources* resources, int index);
// The mode `crtc` (the output's, as read with the layout) runs when that is
// width x height unturned; else the output's first mode of exactly that size
// (the output lists its preferred modes first), or None.
RRMode RandrFindOutputMode(Display* display, XRRScreenResources* resources, const CrtcState& crtc,
                           RROutput output, int width, int height);
// Index into layout.crtcs of the CRTC that drives the output, or -1.
int RandrCrtcOf(const ScreenLayout& layout, RROutput output);
// `from` with the CRTC at crtcIndex in `mode` where it is, and the screen
// just the size of every CRTC's area together, with as many pixels per
// millimetre as before. False when a mode's size is unknown to `resources`.
bool RandrSwitchedLayout(XRRScreenResources* resources, const ScreenLayout& from, int crtcIndex,
                         RRMode mode, ScreenLayout* switched);
// Whether the two layouts are the same in everything.
bool RandrSameLayout(const ScreenLayout& a, const ScreenLayout& b);
// Puts the screen from the layout `now` into `wanted`, under one server grab:
// the CRTCs that change go off, the screen takes its size, they come on
// again, and the primary output is set. Returns null, or the step the
// server refused.
const char* RandrApplyLayout(Display* display, const ScreenLayout& now, const ScreenLayout& wanted);
// What the screen should become now that the show ends: the layout `now`,
// in which each part that still is as the show left it (`switched`) goes back
// to the desktop's (`desktop`); a part the user changed meanwhile stays. The
// screen grows to hold every CRTC if the user's size no longer does.
ScreenLayout RandrLayoutToRestore(Display* display, const ScreenLayout& now,
                                  const ScreenLayout& desktop, const ScreenLayout& switched);
