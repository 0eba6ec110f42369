// The program's command-line options and the texts they print.
#include "command_line.h"

#include "program_name.h"
#include "show_pictures.h"

#include <cstdio>
#include <cstring>

#ifndef TEMBROLIS_VERSION
#error "the build names the version in TEMBROLIS_VERSION"
#endif

namespace {

constexpr const char* kFpsOption = "--fps";
constexpr const char* kMonitorOption = "--monitor";
constexpr const char* kGeometryOption = "--geometry";
constexpr const char* kSwitchOption = "--switch-every";
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
constexpr const char* kWindowIdOption = "--window-id";
#endif
// The longest part of a word that a mistake's line quotes.
constexpr int kQuotedLength = 100;
constexpr const char* kTryHelpLine = "Try '" TEMBROLIS_PROGRAM_NAME " --help'.\n";

bool Is(const char* word, const char* option) {
    return std::strcmp(word, option) == 0;
}

// The whole number a word names, from 1 to `most`, in decimal digits only; 0
// for anything else (--fps, --switch-every).
int WholeNumberIn(const char* word, int most) {
    int value = 0;
    for (const char* digit = word; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return 0;
        }
        value = value * 10 + (*digit - '0');
        if (value > most) {
            return 0;
        }
    }
    return value;
}

// The monitor a word names: a whole number from 0 to kMaxMonitor in decimal
// digits only; -1 for anything else.
int MonitorIn(const char* word) {
    int value = 0;
    for (const char* digit = word; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return -1;
        }
        value = value * 10 + (*digit - '0');
        if (value > kMaxMonitor) {
            return -1;
        }
    }
    return *word != '\0' ? value : -1;
}

// A window side as --geometry gives it: the decimal digits from *text up to
// the first other character, which *text is moved to; 0 unless a whole
// number from kMinWindowSide to kMaxWindowSide.
int WindowSideIn(const char** text) {
    int value = 0;
    const char* digit = *text;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        value = value * 10 + (*digit - '0');
        if (value > kMaxWindowSide) {
            return 0;
        }
    }
    *text = digit;
    return value >= kMinWindowSide ? value : 0;
}

// The size a word names as WIDTHxHEIGHT ("1024x768"); false for anything
// else, each side from kMinWindowSide to kMaxWindowSide.
bool WindowSizeIn(const char* word, int* width, int* height) {
    const char* text = word;
    *width = WindowSideIn(&text);
    if (*width == 0 || *text != 'x') {
        return false;
    }
    ++text;
    *height = WindowSideIn(&text);
    return *height != 0 && *text == '\0';
}

// Whether the word at *index is the option `name`, which takes a value: the
// next word after "--name", or what follows "--name=". If so, *value is the
// value (null when the words end first) and *index is moved past it.
bool TakesValue(const char* name, int count, const char* const* arguments, int* index,
                const char** value) {
    const char* word = arguments[*index];
    const std::size_t length = std::strlen(name);
    if (std::strncmp(word, name, length) != 0 || (word[length] != '\0' && word[length] != '=')) {
        return false;
    }
    if (word[length] == '=') {
        *value = word + length + 1;
    } else {
        *value = *index + 1 < count ? arguments[++*index] : nullptr;
    }
    return true;
}

CommandLine Text(const char* text) {
    CommandLine answer = {};
    answer.request = CommandLineRequest::kText;
    answer.text = text;
    return answer;
}

// A mistake: its own line (format with one word in it) and the hint to --help.
CommandLine Mistake(const char* format, const char* word) {
    CommandLine answer = {};
    answer.request = CommandLineRequest::kMistake;
    answer.exitCode = kCommandLineMistakeExitCode;
    const int used = std::snprintf(answer.mistake, sizeof answer.mistake, format, kQuotedLength,
                                   word != nullptr ? word : "");
    if (used > 0 && static_cast<std::size_t>(used) < sizeof answer.mistake) {
        std::snprintf(answer.mistake + used, sizeof answer.mistake - used, "%s", kTryHelpLine);
    }
    return answer;
}

} // namespace

unsigned long long WindowIdIn(const char* word) {
    unsigned long long base = 10;
    if (word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word += 2;
    }
    if (*word == '\0') {
        return 0;
    }
    unsigned long long value = 0;
    for (const char* digit = word; *digit != '\0'; ++digit) {
        unsigned long long figure = 0;
        if (*digit >= '0' && *digit <= '9') {
            figure = static_cast<unsigned long long>(*digit - '0');
        } else if (base == 16 && *digit >= 'a' && *digit <= 'f') {
            figure = static_cast<unsigned long long>(*digit - 'a' + 10);
        } else if (base == 16 && *digit >= 'A' && *digit <= 'F') {
            figure = static_cast<unsigned long long>(*digit - 'A' + 10);
        } else {
            return 0;
        }
        value = value * base + figure;
        if (value > kMaxWindowId) {
            return 0;
        }
    }
    return value;
}

const char* const kHelpText =
    "Usage: " TEMBROLIS_PROGRAM_NAME " [OPTION]...\n"
    "\n"
    "A picture banner above a fountain of glowing particles or a spinning cube,\n"
    "at 640 x 480: fullscreen, or in a window if the display has no such mode\n"
    "and you agree.\n"
    "\n"
    "Options:\n"
    "  --window       run in a 640 x 480 window at once: no mode switch, no question\n"
    "  --desktop      cover the whole screen with a borderless window at the mode\n"
    "                 it already has: no mode switch, no question\n"
    "  --fps N        draw at most N frames a second (1 to 1000), evenly spaced\n"
    "  --vsync        let every frame wait for the display's vertical retrace\n"
    "                 (where the driver cannot, a line on stderr says so)\n"
    "  --show-fps     print the frame rate on stdout every 5 seconds\n"
    "  --monitor N    run on monitor N: 0 is the primary, 1 the next and so on;\n"
    "                 only that monitor's mode is switched\n"
    "  --geometry WxH run in a window whose inside is W x H pixels (64 to 16384\n"
    "                 each), the picture fitted to it; implies --window\n"
    "  --cube         start with the cube, as after one press of Space\n"
    "  --switch-every S\n"
    "                 switch between fountain and cube every S seconds (1 to 3600),\n"
    "                 as Space does\n"
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
    "  --root         run as the screen saver: draw into the window that\n"
    "                 XSCREENSAVER_WINDOW names, else into the root window\n"
    "  --window-id ID\n"
    "                 draw into the window ID (decimal, or hex after 0x) as a\n"
    "                 screen saver does\n"
#endif
    "  -h, --help     print this help and end\n"
    "  -V, --version  print the version and end\n"
    "Without options every frame follows the last at once, and the show moves by\n"
    "a fixed step per frame; --fps and --vsync space the frames out, never skip\n"
    "one. Words that do not begin with '-' are ignored.\n"
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
    "As a screen saver (--root, --window-id) the show switches no mode, asks\n"
    "nothing, fills the window at its size and ends with 0 on SIGTERM or when\n"
    "the window goes; its frames follow the display's refresh (else 60 a\n"
    "second) unless --fps says otherwise.\n"
#endif
    "\n"
    "Keys:\n"
    "  Space         switch between fountain and cube\n"
    "  keypad + / -  grow / shrink the particles\n"
    "  Up / Down     slow down / speed up the cube's spin about its X axis\n"
    "  Left / Right  slow down / speed up the cube's spin about its Y axis\n"
    "  Esc           end the show (closing the window ends it too)\n"
    "\n"
    "Pictures: " TEMBROLIS_PARTICLE_PICTURE " (the particle), " TEMBROLIS_BANNER_PICTURE
    " (the banner) and " TEMBROLIS_LOGO_PICTURE "\n"
    "(the cube's faces), BMP files read from the current folder.\n"
#ifndef _WIN32
    "Installed, the command " TEMBROLIS_PROGRAM_NAME " starts in the folder of its default\n"
    "pictures when the current folder holds none of the three.\n"
#endif
    "\n"
    "Exit codes: 0 after Esc or closing the window; 1 when a picture cannot be\n"
#ifndef _WIN32
    "loaded, when you decline to run in a window, when the display is lost or\n"
    "cannot be opened, or when the window to draw into is not there; 2 for an\n"
    "unknown option or a bad value.\n"
    "Ctrl+C and SIGTERM end the show like closing the window, and with 1 while\n"
    "a message box waits.\n"
#else
    "loaded, when you decline to run in a window or when the display is lost;\n"
    "2 for an unknown option or a bad value.\n"
#endif
    ;

// In the GNU form: the version, the copyright, the licence, the warranty.
const char* const kVersionText =
    TEMBROLIS_PROGRAM_NAME " " TEMBROLIS_VERSION "\n"
                           "Copyright (c) 2026 the tembrolis developers\n"
                           "License MIT: the Expat licence <https://spdx.org/licenses/MIT.html>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n";

CommandLine ParseCommandLine(int count, const char* const* arguments) {
    CommandLine answer = {};
    answer.request = CommandLineRequest::kShow;
    for (int index = 1; index < count; ++index) {
        const char* word = arguments[index];
        const char* value = nullptr;
        if (word[0] != '-') {
            continue;
        }
        if (Is(word, "-h") || Is(word, "--help")) {
            return Text(kHelpText);
        }
        if (Is(word, "-V") || Is(word, "--version")) {
            return Text(kVersionText);
        }
        if (Is(word, "--window")) {
            answer.options.window = true;
        } else if (Is(word, "--desktop")) {
            answer.options.desktop = true;
        } else if (Is(word, "--vsync")) {
            answer.options.vsync = true;
        } else if (Is(word, "--show-fps")) {
            answer.options.showFps = true;
        } else if (TakesValue(kFpsOption, count, arguments, &index, &value)) {
            if (value == nullptr) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": option '%.*s' needs a number of frames a second\n",
                               kFpsOption);
            }
            answer.options.framesPerSecond = WholeNumberIn(value, kMaxFramesPerSecond);
            if (answer.options.framesPerSecond == 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid frames a second for --fps: '%.*s' (a whole "
                               "number from 1 to 1000)\n",
                               value);
            }
        } else if (TakesValue(kMonitorOption, count, arguments, &index, &value)) {
            if (value == nullptr) {
                return Mistake(TEMBROLIS_PROGRAM_NAME ": option '%.*s' needs a monitor number\n",
                               kMonitorOption);
            }
            answer.options.monitor = MonitorIn(value);
            if (answer.options.monitor < 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid monitor for --monitor: '%.*s' (a whole number "
                               "from 0 to 99)\n",
                               value);
            }
        } else if (TakesValue(kGeometryOption, count, arguments, &index, &value)) {
            if (value == nullptr) {
                return Mistake(TEMBROLIS_PROGRAM_NAME ": option '%.*s' needs a size WxH\n",
                               kGeometryOption);
            }
            if (!WindowSizeIn(value, &answer.options.width, &answer.options.height)) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid size for --geometry: '%.*s' (WxH, each a whole "
                               "number from 64 to 16384)\n",
                               value);
            }
        } else if (Is(word, "--cube")) {
            answer.options.cube = true;
        } else if (TakesValue(kSwitchOption, count, arguments, &index, &value)) {
            if (value == nullptr) {
                return Mistake(TEMBROLIS_PROGRAM_NAME ": option '%.*s' needs a number of seconds\n",
                               kSwitchOption);
            }
            answer.options.switchSeconds = WholeNumberIn(value, kMaxSwitchSeconds);
            if (answer.options.switchSeconds == 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid seconds for --switch-every: '%.*s' (a whole number "
                               "from 1 to 3600)\n",
                               value);
            }
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
        } else if (Is(word, "--root")) {
            if (answer.options.hostWindow != 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": %.*s and --window-id cannot be used together\n",
                               "--root");
            }
            answer.options.saver = SaverRole::kInWindow;
        } else if (TakesValue(kWindowIdOption, count, arguments, &index, &value)) {
            if (value == nullptr) {
                return Mistake(TEMBROLIS_PROGRAM_NAME ": option '%.*s' needs a window id\n",
                               kWindowIdOption);
            }
            if (answer.options.saver != SaverRole::kNone && answer.options.hostWindow == 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": %.*s and --window-id cannot be used together\n",
                               "--root");
            }
            answer.options.hostWindow = WindowIdIn(value);
            if (answer.options.hostWindow == 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid window id for --window-id: '%.*s' (a number in "
                               "decimal, or in hex after 0x)\n",
                               value);
            }
            answer.options.saver = SaverRole::kInWindow;
#endif
        } else {
            return Mistake(TEMBROLIS_PROGRAM_NAME ": unknown option '%.*s'\n", word);
        }
    }
    if (answer.options.window && answer.options.desktop) {
        return Mistake(TEMBROLIS_PROGRAM_NAME ": %.*s and --desktop cannot be used together\n",
                       "--window");
    }
    if (answer.options.width != 0 && answer.options.desktop) {
        return Mistake(TEMBROLIS_PROGRAM_NAME ": %.*s and --desktop cannot be used together\n",
                       kGeometryOption);
    }
    if (answer.options.saver != SaverRole::kNone &&
        (answer.options.window || answer.options.desktop || answer.options.width != 0)) {
        return Mistake(TEMBROLIS_PROGRAM_NAME ": %.*s cannot be used with --root or --window-id\n",
                       answer.options.window    ? "--window"
                       : answer.options.desktop ? "--desktop"
                                                : kGeometryOption);
    }
    if (answer.options.width != 0) {
        answer.options.window = true;
    }
    return answer;
}
