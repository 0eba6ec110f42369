// Spacing the frames out when the user asks: by the display's vertical retrace
// (--vsync) and by the clock (--fps N); and as a screen saver, by the retrace
// where the driver offers it, else by the clock at kSaverFramesPerSecond.
// Pacing only makes the loop wait; it never skips or adds a frame, so a paced
// show draws the same frames in the same order as an unpaced one. Without
// either option, and but for a screen saver, nothing here calls the window
// system or waits.
#pragma once

#include "show_options.h"
#include "win_api.h"

struct FramePacerState {
    // True while the clock paces the idle passes.
    bool pacing;
    LONGLONG ticksPerSecond; // of the performance counter
    int framesPerSecond;
    // The ticks run from `secondStart`: tick k of the second is due at
    // secondStart + k * ticksPerSecond / framesPerSecond, worked out afresh
    // every time, so that rounding never adds up. `tick` is the one the next
    // frame is presented on.
    LONGLONG secondStart;
    int tick;
    HANDLE timer;
    // True from TakeFrameTick to the end of the sleep to the frame's tick.
    bool tickAhead;
};

extern FramePacerState framePacer;

// Called once the window's GL context is current. With options.vsync asks the
// driver to let every swap wait for the retrace (one line on stderr where it
// cannot); with options.framesPerSecond starts the clock, whose first tick is
// now: the first frame is presented at once. A screen saver without either
// asks for the retrace quietly and starts the clock at kSaverFramesPerSecond
// where the driver cannot wait.
void StartFramePacing(const ShowOptions& options);

// Called in every idle pass that presents, after the frame is drawn (when
// drewFrame) and before it is presented: hands the drawn frame over to render
// and sets the timer to the frame's tick, so that the present comes on the
// tick and the frames' moments do not carry the time their drawing took. Sets
// nothing when the clock does not pace or the tick has passed; a show more
// than kPacingSlackPeriods behind its ticks presents at once and starts them
// afresh from there instead of hurrying through the frames it missed.
void TakeFrameTick(bool drewFrame);

// Sleeps until the tick that TakeFrameTick set, or until a message comes
// first: true on the tick (at once when none was set), false when a message
// is waiting, the sleep to the same tick then going on at the next call.
bool SleepToFrameTick();

// How many periods behind its ticks the show may fall and still catch up (by
// not waiting) before the ticks start afresh: a late wake-up or a slow frame
// costs no frame, a stall does not end in a burst of them.
constexpr int kPacingSlackPeriods = 2;
// A screen saver's frames a second where the display's retrace cannot pace it.
constexpr int kSaverFramesPerSecond = 60;
