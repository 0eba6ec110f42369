// The display-mode guardian: a small process of the layer's own, started just
// before the X screen is switched to another mode. It holds its own X
// connection and puts the desktop's mode back as soon as the show ends,
// however it ends: a normal exit, a crash, SIGKILL. The show touches no Xlib
// for it while dying; the guardian notices the end when its socket closes. It
// runs under a name of its own, and one that is killed on its own is replaced.
#pragma once

enum class ModeSwitch {
    kHolds,      // the screen runs at the size asked for (switched, or already there)
    kNoSuchMode, // the output offers no mode of that size; the screen is as before
    kRefused,    // the server would not switch; the screen is as before
    kCompositor, // the X server is a Wayland compositor's, which sizes fullscreen windows itself
};

// Switches one output of $DISPLAY's screen (outputIndex: 0 the primary, then
// the others in the order SDL numbers its displays) to width x height through a
// guardian started for it, and checks that the switch holds; every other
// output stays as it is. Only a real switch leaves the guardian running. An
// answer that does not come within a few seconds counts as refused.
ModeSwitch GuardianSwitchMode(int outputIndex, int width, int height);

// Puts back the desktop's layout, as far as the show's switch is still in
// effect (what the user changed meanwhile stays), and ends the guardian;
// returns once that is done, or after a few seconds without an answer. Does
// nothing when no guardian runs.
void GuardianRestoreMode();

// Replaces a guardian that has died while the screen runs the switched mode
// (killed on its own) with one that takes over the same watch. Called on every
// pass of the message pump, and never waits: while the guardian lives it
// costs one look at its socket; a replacement is started and its answer taken
// on a later pass once it has come.
void GuardianKeepWatch();
