// The program's two command-line options and the texts they print.
#include "command_line.h"

#include "program_name.h"

#include <cstring>

#ifndef TEMBROLIS_VERSION
#error "the build names the version in TEMBROLIS_VERSION"
#endif

namespace {

constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";

} // namespace

const char* const kHelpText =
    "Usage: " TEMBROLIS_PROGRAM_NAME " [--help | --version]\n"
    "\n"
    "A picture banner above a fountain of glowing particles or a spinning cube,\n"
    "at 640 x 480: fullscreen, or in a window if the display has no such mode\n"
    "and you agree.\n"
    "Any other argument is ignored.\n"
    "\n"
    "Keys:\n"
    "  Space         switch between fountain and cube\n"
    "  keypad + / -  grow / shrink the particles\n"
    "  Up / Down     slow down / speed up the cube's spin about its X axis\n"
    "  Left / Right  slow down / speed up the cube's spin about its Y axis\n"
    "  Esc           end the show (closing the window ends it too)\n"
    "\n"
    "Pictures: zil3.bmp (the particle), Ombrel.bmp (the banner) and zillogo.bmp\n"
    "(the cube's faces), BMP files read from the current folder.\n"
#ifndef _WIN32
    "Installed, the command " TEMBROLIS_PROGRAM_NAME " starts in the folder of its default\n"
    "pictures when the current folder holds none of the three.\n"
#endif
    "\n"
    "Exit codes: 0 after Esc or closing the window; 1 when a picture cannot be\n"
    "loaded, when you decline to run in a window or when the display is lost.\n"
#ifndef _WIN32
    "Ctrl+C and SIGTERM end the show like closing the window, and with 1 while\n"
    "a message box waits.\n"
#endif
    ;

// In the GNU form: the version, the copyright, the licence, the warranty.
const char* const kVersionText =
    TEMBROLIS_PROGRAM_NAME " " TEMBROLIS_VERSION "\n"
                           "Copyright (c) 2026 the tembrolis developers\n"
                           "License MIT: the Expat licence <https://spdx.org/licenses/MIT.html>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n";

const char* RequestedText(int count, const char* const* arguments) {
    for (int index = 1; index < count; ++index) {
        if (std::strcmp(arguments[index], kHelpOption) == 0) {
            return kHelpText;
        }
        if (std::strcmp(arguments[index], kVersionOption) == 0) {
            return kVersionText;
        }
    }
    return nullptr;
}
