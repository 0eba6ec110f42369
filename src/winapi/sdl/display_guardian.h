// The display-mode guardian: a small process of the layer's own, started just
// before the X screen is switched to another mode. It holds its own X
// connection and puts the desktop's mode back as soon as the show ends,
// however it ends: a normal exit, a crash, SIGKILL. The show touches no Xlib
// for it while dying; the guardian notices the end when its socket closes.
#pragma once

enum class ModeSwitch {
    kHolds,      // the screen runs at the size asked for (switched, or already there)
    kRefused,    // no such mode, or the server would not switch; the screen is as before
    kCompositor, // the X server is a Wayland compositor's, which sizes fullscreen windows itself
};

// Switches the screen of $DISPLAY to width x height through a guardian started
// for it, and checks that the switch holds. Only a real switch leaves the
// guardian running.
ModeSwitch GuardianSwitchMode(int width, int height);

// Puts the desktop's mode back if the screen still runs the mode switched to (a
// mode the user chose meanwhile stays) and ends the guardian; returns once that
// is done. Does nothing when no guardian runs.
void GuardianRestoreMode();
