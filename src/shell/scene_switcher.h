// The scene the show starts with (--cube) and the switch between fountain and
// cube on the clock (--switch-every S), each acting as a press of Space would.
#pragma once

#include "show_options.h"
#include "win_api.h"

struct SceneSwitcherState {
    // True while the clock switches the scene.
    bool switching;
    LONGLONG ticksPerSecond; // of the performance counter
    LONGLONG interval;       // in its ticks
    LONGLONG nextSwitch;     // when the next switch is due
};

extern SceneSwitcherState sceneSwitcher;

// Called once the scene is set up: with options.cube switches to the cube at
// once; with options.switchSeconds starts the clock, the first switch due that
// many seconds from now.
void StartSceneSwitching(const ShowOptions& options);

// Called in every idle pass: switches the scene when a switch is due. A show
// that fell behind (a stall) switches once and counts the next interval from
// now, rather than flickering through the switches it missed.
void SwitchSceneWhenDue();
