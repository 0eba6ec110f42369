// The program entry: marks the show active, runs the main loop and ends the
// process with the exit code. The command line is never read.
#include "main_loop.h"

#include <cstdlib>

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand) {
    isActive = kStoredTrue;
    RunMainLoop(instance, previousInstance, commandLine, showCommand);
    std::exit(exitCode);
}
#else
int main() {
    static char emptyCommandLine[] = "";
    isActive = kStoredTrue;
    RunMainLoop(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
    std::exit(exitCode);
}
#endif
