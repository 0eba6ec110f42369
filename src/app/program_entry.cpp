// The program entry: marks the show active, runs the main loop and ends the
// process with the exit code. The command line is never read.
#include "main_loop.h"
#include "render_window.h"

#include <cstdlib>

#ifdef _WIN32
namespace {

// The show's figures are worked out for an x87 unit with all six exceptions
// masked, a 64-bit significand and rounding to nearest: control word 0x133F.
// Windows hands a program its own default (a 53-bit significand), so the word
// is set before anything else runs. The arithmetic itself runs on SSE2 on both
// architectures; the x87 unit is left for long double and the system's code.
void SetFloatingPointControl() {
#if defined(__i386__) || defined(__x86_64__)
    const unsigned short controlWord = 0x133F;
    __asm__ __volatile__("fldcw %0" : : "m"(controlWord));
#endif
}

// A picture that cannot be loaded ends the process from inside the scene's
// set-up, without the teardown. Windows itself gives the desktop its display
// mode back when a program that switched it ends; Wine does not, so the mode
// is asked back on the way out (a second request after the teardown's own
// changes nothing).
void RestoreDisplayModeAtExit() {
    if (renderWindow.isFullscreen) {
        ChangeDisplaySettingsA(nullptr, 0);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand) {
    SetFloatingPointControl();
    std::atexit(RestoreDisplayModeAtExit);
    mainLoop.isActive = kStoredTrue;
    RunMainLoop(instance, previousInstance, commandLine, showCommand);
    std::exit(mainLoop.exitCode);
}
#else
int main() {
    static char emptyCommandLine[] = "";
    mainLoop.isActive = kStoredTrue;
    RunMainLoop(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
    std::exit(mainLoop.exitCode);
}
#endif
