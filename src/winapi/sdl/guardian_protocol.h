// How the show and its display-mode guardian talk (display_guardian.cpp is the
// show's side, guardian_process.cpp the guardian's): the guardian is forked
// with its end of a socket pair, and every message on it is one byte but the
// layouts it watches over, which follow its answer that the switch holds.
#pragma once

#include "guardian_randr.h"

#include <sys/types.h>

#include <type_traits>

// The guardian's process name (what ps, top, killall and pkill see). It does
// not contain the show's name, so that killing the show by its name leaves
// the guardian to put the mode back.
const char kGuardianProcessName[] = "mode-guardian";

// The guardian's answers to the switch it was started for.
const char kAnswerHolds = 'y';      // switched; the guardian watches from now on, and
                                    // its GuardedLayouts follow
const char kAnswerUnchanged = 's';  // the output already ran that mode; nothing to watch
const char kAnswerRefused = 'n';    // not switched
const char kAnswerNoSuchMode = 'm'; // not switched: the output offers no mode of that size
const char kAnswerCompositor = 'w'; // Xwayland: modes are the compositor's emulation
// The show asks for the desktop's mode back, and the guardian says it is done.
const char kRequestRestore = 'r';
const char kAnswerRestored = 'd';

// What a guardian watches over: the desktop's layout to put back, and the
// layout it switched to. The show keeps a copy, so that a guardian found dead
// can be replaced by one that takes over the same watch.
struct GuardedLayouts {
    ScreenLayout desktop;
    ScreenLayout switched;
};
static_assert(std::is_trivially_copyable<GuardedLayouts>::value,
              "the layouts cross the socket as plain bytes");

// The guardian's process, run in the child right after the fork: switches the
// output at `outputIndex` (0 the primary, see RandrOutputAt) of $DISPLAY's
// screen to width x height, answers once on `socket`, and if the switch holds
// watches over it until the show asks for the restore or ends.
[[noreturn]] void GuardianRun(int socket, pid_t show, int outputIndex, int width, int height);
// A replacement guardian's process, run in the child right after the fork:
// takes over the watch over `layouts` for the show, answers kAnswerHolds (the
// byte alone: the show kept the layouts) once it holds an X connection of its
// own, kAnswerRefused when it cannot, and watches as GuardianRun does.
[[noreturn]] void GuardianTakeOver(int socket, pid_t show, const GuardedLayouts& layouts);
