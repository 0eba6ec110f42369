// A Windows screen saver's command line. Windows starts a saver (the program
// under a name ending in ".scr") with /s to run it, /p HWND to draw its
// preview inside that window, and /c, /c:HWND or nothing at all to show its
// settings; the letters come in either case and after '/' or '-'. A pure
// function of the words, like ParseCommandLine.
#pragma once

enum class SaverRequest {
    kRun,      // /s: cover the screen until the first key or mouse input
    kPreview,  // /p HWND: draw inside window `window`
    kSettings, // /c, /c:HWND, no argument (and anything else): the settings box
    kMistake,  // /p without a window: nothing to draw into
};

struct SaverArguments {
    SaverRequest request;
    unsigned long long window; // kPreview: the window; kSettings: the box's owner or 0
};

// Whether the program's own file name (a path) ends in ".scr", in any case.
bool IsSaverName(const char* path);

// Reads arguments[1] onwards (arguments[0] names the program): only the first
// word says what is asked; the window of /p is the next word or follows
// "/p:" (decimal, or hex after 0x).
SaverArguments ParseSaverArguments(int count, const char* const* arguments);
