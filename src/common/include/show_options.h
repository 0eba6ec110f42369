// What the user asked of the show on its command line. Every field at zero is
// the show as it runs without options: fullscreen at 640 x 480 (or the
// question), frames as fast as they come, nothing printed.
#pragma once

// How the show runs as a screen saver, if it does.
enum class SaverRole {
    kNone,       // it is no screen saver
    kInWindow,   // it draws into a window it did not make (hostWindow)
    kFullscreen, // it covers the screen and ends on the first key or mouse input
};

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
    // --cube: the show starts with the cube, as after one Space press.
    bool cube;
    // --switch-every S: every S seconds the scene switches, as on a Space
    // press; 0 never.
    int switchSeconds;
    // --root, --window-id ID (and a Windows screen saver's /s and /p HWND):
    // the show as a screen saver. It switches no display mode, asks nothing,
    // lets the screen saver run and, unless --fps says otherwise, paces its
    // frames to the display.
    SaverRole saver;
    // kInWindow: the window to draw into as the window system numbers it (an
    // X window id, a window handle); 0 for the desktop's own window.
    unsigned long long hostWindow;
};
