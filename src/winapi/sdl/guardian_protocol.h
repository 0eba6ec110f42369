// How the show and its display-mode guardian talk (display_guardian.cpp is the
// show's side, guardian_process.cpp the guardian's): the guardian is forked
// with its end of a socket pair, and every message on it is one byte.
#pragma once

#include <sys/types.h>

// The guardian's answers to the switch it was started for.
const char kAnswerHolds = 'y';      // switched; the guardian watches from now on
const char kAnswerUnchanged = 's';  // the output already ran that mode; nothing to watch
const char kAnswerRefused = 'n';    // not switched
const char kAnswerCompositor = 'w'; // Xwayland: modes are the compositor's emulation
// The show asks for the desktop's mode back, and the guardian says it is done.
const char kRequestRestore = 'r';
const char kAnswerRestored = 'd';

// The guardian's process, run in the child right after the fork: switches the
// output at `outputIndex` (0 the primary, see RandrOutputAt) of $DISPLAY's
// screen to width x height, answers once on `socket`, and if the switch holds
// watches over it until the show asks for the restore or ends.
[[noreturn]] void GuardianRun(int socket, pid_t show, int outputIndex, int width, int height);
