// The Windows exit handler (src/app/desktop_mode_at_exit.cpp) against stand-ins
// of the calls it makes (exit_handler_stand_ins.h): one scripted display per
// run, named by the one argument. The program reads the desktop's mode as the
// show does at start, takes the display into the case's state and exits; the
// handler then runs, and a check registered before it looks at what it did:
// how long it took on the stand-ins' clock (which moves only when the handler
// sleeps), how often it asked for the mode, and the mode it left. Prints one
// line and ends with 0 when the case holds.
#include "desktop_mode_at_exit.h"
#include "exit_handler_stand_ins.h"
#include "render_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Size {
    DWORD width;
    DWORD height;
};
const Size kDesktop = {1024, 768};
const Size kShows = {640, 480};
const DWORD kBits = 32;

// What the display does at the exit.
struct DisplayScript {
    bool readable;         // reads of the current mode succeed
    LONG changeAnswer;     // what a change is answered
    DWORD changeTakesMs;   // an accepted change runs this long after it is asked for
    bool readableAfterAsk; // reads still succeed once a change has been asked for
};

struct Case {
    const char* name;
    DisplayScript script;
    DWORD atMostMs;  // the handler's time on the stand-ins' clock
    DWORD atLeastMs; // (a change that is still pending is waited for)
    Size leftAt;     // the mode the display runs after the handler
};

const DWORD kNever = 0xffffffffu;

// The cases: only an accepted change that has not happened yet is waited for
// (as long as 10 s); everything else ends within a second.
const Case kCases[] = {
    {"unreadable", {false, DISP_CHANGE_SUCCESSFUL, 0, false}, 1000, 0, kDesktop},
    {"unreadable_after_ask", {true, DISP_CHANGE_SUCCESSFUL, kNever, false}, 1000, 0, kShows},
    {"refused", {true, DISP_CHANGE_FAILED, 0, true}, 1000, 0, kShows},
    {"bad_mode", {true, DISP_CHANGE_BADMODE, 0, true}, 1000, 0, kShows},
    {"back_at_once", {true, DISP_CHANGE_SUCCESSFUL, 0, true}, 1000, 0, kDesktop},
    {"pending", {true, DISP_CHANGE_SUCCESSFUL, 3000, true}, 4000, 3000, kDesktop},
    {"never_back", {true, DISP_CHANGE_SUCCESSFUL, kNever, true}, 10100, 10000, kShows},
};

struct StandInState {
    bool atExit; // the start's read is done: the case's script holds
    DisplayScript script;
    Size mode;
    DWORD now;
    DWORD exitStartedAt;
    int changes;
    DWORD changeAskedAt;
    bool changeAsked;
};
StandInState standIn = {false, {}, kDesktop, 0, 0, 0, 0, false};
const Case* running = nullptr;

// The display takes the desktop's mode once an accepted change has run its time.
void CarryOutChange() {
    if (standIn.changeAsked && standIn.script.changeTakesMs != kNever &&
        standIn.now - standIn.changeAskedAt >= standIn.script.changeTakesMs) {
        standIn.mode = kDesktop;
    }
}

void CheckAfterHandler() {
    CarryOutChange();
    const DWORD took = standIn.now - standIn.exitStartedAt;
    const bool holds = took <= running->atMostMs && took >= running->atLeastMs &&
                       standIn.mode.width == running->leftAt.width &&
                       standIn.mode.height == running->leftAt.height;
    std::printf("%s %s: the handler took %lu ms (allowed %lu to %lu), asked %d times, left "
                "%lux%lu\n",
                holds ? "ok" : "FAILED", running->name, static_cast<unsigned long>(took),
                static_cast<unsigned long>(running->atLeastMs),
                static_cast<unsigned long>(running->atMostMs), standIn.changes,
                static_cast<unsigned long>(standIn.mode.width),
                static_cast<unsigned long>(standIn.mode.height));
    std::fflush(stdout);
    _exit(holds ? 0 : 1);
}

} // namespace

BOOL WINAPI StandInEnumDisplaySettingsA(LPCSTR, DWORD modeNumber, DEVMODEA* mode) {
    CarryOutChange();
    const bool readable = !standIn.atExit || (standIn.changeAsked ? standIn.script.readableAfterAsk
                                                                  : standIn.script.readable);
    if (modeNumber != ENUM_CURRENT_SETTINGS || !readable) {
        return FALSE;
    }
    mode->dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode->dmPelsWidth = standIn.mode.width;
    mode->dmPelsHeight = standIn.mode.height;
    mode->dmBitsPerPel = kBits;
    return TRUE;
}

LONG WINAPI StandInChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    ++standIn.changes;
    if (mode == nullptr || standIn.script.changeAnswer != DISP_CHANGE_SUCCESSFUL) {
        return standIn.script.changeAnswer;
    }
    if (!standIn.changeAsked) {
        standIn.changeAsked = true;
        standIn.changeAskedAt = standIn.now;
    }
    return DISP_CHANGE_SUCCESSFUL;
}

LONG WINAPI StandInChangeDisplaySettingsExA(LPCSTR, DEVMODEA* mode, HWND, DWORD flags, LPVOID) {
    return StandInChangeDisplaySettingsA(mode, flags);
}

DWORD WINAPI StandInGetTickCount() {
    return standIn.now;
}

void WINAPI StandInSleep(DWORD milliseconds) {
    standIn.now += milliseconds;
}

int main(int argc, char** argv) {
    for (const Case& c : kCases) {
        if (argc == 2 && std::strcmp(argv[1], c.name) == 0) {
            running = &c;
        }
    }
    if (running == nullptr) {
        std::printf("usage: exit_handler_test CASE\n");
        return 2;
    }
    std::atexit(CheckAfterHandler); // registered first, so it runs after the handler
    KeepDesktopModeForExit(0);
    // The show switched, and its teardown did not bring the desktop's mode back.
    renderWindow.isFullscreen = kStoredTrue;
    standIn.atExit = true;
    standIn.script = running->script;
    standIn.mode = kShows;
    standIn.exitStartedAt = standIn.now;
    std::exit(0);
}
