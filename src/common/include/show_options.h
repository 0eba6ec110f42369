// What the user asked of the show on its command line. Every field at zero is
// the show as it runs without options: fullscreen at 640 x 480 (or the
// question), frames as fast as they come, nothing printed.
#pragma once

struct ShowOptions {
    // --window: run in a window at once, as after answering Yes to the question.
    bool window;
    // --desktop: a borderless window over the whole screen at its present mode.
    bool desktop;
    // --fps N: at most N frames a second, evenly spaced; 0 leaves frames unpaced.
    int framesPerSecond;
    // --vsync: every present waits for the display's vertical retrace.
    bool vsync;
    // --show-fps: a line with the frame rate on stdout every few seconds.
    bool showFps;
    // --monitor N: the monitor to run on, 0 the primary, then the others in
    // the system's order; only its mode is switched.
    int monitor;
    // --geometry WxH: the window's inside, in pixels (it implies --window);
    // both 0 without, for the window of the show's own 640 x 480 outer size.
    int width;
    int height;
};
