// The program's command-line options and the texts they print.
#include "command_line.h"

#include "program_name.h"
#include "show_pictures.h"

#include <getopt.h>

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
constexpr const char* kUnknownOptionLine = TEMBROLIS_PROGRAM_NAME ": unknown option '%.*s'\n";

// What getopt_long returns for each option: -h and -V their letters, the
// others numbers beyond every character.
enum OptionCode : int {
    kHelpCode = 'h',
    kVersionCode = 'V',
    kWindowCode = 256,
    kDesktopCode,
    kFpsCode,
    kVsyncCode,
    kShowFpsCode,
    kMonitorCode,
    kGeometryCode,
    kCubeCode,
    kSwitchCode,
    kRootCode,
    kWindowIdCode,
};

// The options as the user writes them after "--", in the order of the help.
const option kLongOptions[] = {
    {"window", no_argument, nullptr, kWindowCode},
    {"desktop", no_argument, nullptr, kDesktopCode},
    {"fps", required_argument, nullptr, kFpsCode},
    {"vsync", no_argument, nullptr, kVsyncCode},
    {"show-fps", no_argument, nullptr, kShowFpsCode},
    {"monitor", required_argument, nullptr, kMonitorCode},
    {"geometry", required_argument, nullptr, kGeometryCode},
    {"cube", no_argument, nullptr, kCubeCode},
    {"switch-every", required_argument, nullptr, kSwitchCode},
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
    {"root", no_argument, nullptr, kRootCode},
    {"window-id", required_argument, nullptr, kWindowIdCode},
#endif
    {"help", no_argument, nullptr, kHelpCode},
    {"version", no_argument, nullptr, kVersionCode},
    {nullptr, 0, nullptr, 0},
};

// -h and -V; the leading '-' has every word that is no option handed back in
// its place (as kWordCode), whatever POSIXLY_CORRECT says: the line is read
// from left to right, and no word is moved.
constexpr char kShortOptions[] = "-hV";
constexpr int kWordCode = 1;
constexpr int kEndCode = -1;

// What an option that takes a value needs, for the line that says it is missing.
struct ValueNeeded {
    int code;
    const char* option;
    const char* value;
};
const ValueNeeded kValuesNeeded[] = {
    {kFpsCode, kFpsOption, "a number of frames a second"},
    {kMonitorCode, kMonitorOption, "a monitor number"},
    {kGeometryCode, kGeometryOption, "a size WxH"},
    {kSwitchCode, kSwitchOption, "a number of seconds"},
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
    {kWindowIdCode, kWindowIdOption, "a window id"},
#endif
};

// Whole words only: a shortened "--win" or a "--window=1" matches nothing here and ends as an
// unknown option.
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
    // Here 0 is a valid answer, so an empty word has to be told apart from "0" by looking at the
    // word itself.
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

// Keeps the pointer, not a copy, so the text must outlive the answer; both callers pass string
// constants.
CommandLine Text(const char* text) {
    CommandLine answer = {};
    answer.request = CommandLineRequest::kText;
    answer.text = text;
    return answer;
}

// A mistake: its own line and the hint to --help. The format quotes the word
// (at most kQuotedLength of it) and may name `more` after it.
CommandLine Mistake(const char* format, const char* word, const char* more = "") {
    CommandLine answer = {};
    answer.request = CommandLineRequest::kMistake;
    answer.exitCode = kCommandLineMistakeExitCode;
    const int used = std::snprintf(answer.mistake, sizeof answer.mistake, format, kQuotedLength,
                                   word != nullptr ? word : "", more);
    if (used > 0 && static_cast<std::size_t>(used) < sizeof answer.mistake) {
        std::snprintf(answer.mistake + used, sizeof answer.mistake - used, "%s", kTryHelpLine);
    }
    return answer;
}

// Room for the names of the options an abbreviation starts: a few short ones.
constexpr std::size_t kPossibilitiesSize = 80;

// How many options the name after "--" in `word` (up to any '=') starts,
// each of them listed in `names` as " '--name'"; 1 when it is one's whole
// name.
int OptionsStartedBy(const char* word, char (&names)[kPossibilitiesSize]) {
    const char* name = word + 2;
    const std::size_t length = std::strcspn(name, "=");
    names[0] = '\0';
    int started = 0;
    for (const option* candidate = kLongOptions; length > 0 && candidate->name != nullptr;
         ++candidate) {
        if (std::strncmp(candidate->name, name, length) == 0) {
            if (candidate->name[length] == '\0') {
                return 1;
            }
            ++started;
            const std::size_t used = std::strlen(names);
            std::snprintf(names + used, sizeof names - used, " '--%s'", candidate->name);
        }
    }
    return started;
}

// A word that getopt_long did not take: an option without the value it needs
// (getopt_long names the option in optopt), the start of more than one option,
// or no option of ours at all (one given a value it does not take among them).
CommandLine NotTaken(const char* word) {
    const bool isLong = word[0] == '-' && word[1] == '-';
    for (const ValueNeeded& needed : kValuesNeeded) {
        if (isLong && optopt == needed.code) {
            return Mistake(TEMBROLIS_PROGRAM_NAME ": option '%.*s' needs %s\n", needed.option,
                           needed.value);
        }
    }
    char possibilities[kPossibilitiesSize];
    if (isLong && OptionsStartedBy(word, possibilities) > 1) {
        return Mistake(TEMBROLIS_PROGRAM_NAME ": option '%.*s' is ambiguous; possibilities:%s\n",
                       word, possibilities);
    }
    return Mistake(kUnknownOptionLine, word);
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
    "one. An option may be shortened to any start that no other shares (--desk);\n"
    "'--' ends the options. Words that do not begin with '-' are ignored.\n"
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
    // getopt_long keeps its place in a line from one call to the next: 0
    // starts it afresh (glibc, mingw-w64 and musl alike), so that each line
    // is read from its start. Its own messages are off: the mistakes are ours.
    optind = 0;
    opterr = 0;
    // Reading in order, getopt_long moves no word: the words are only read.
    char* const* words = const_cast<char* const*>(arguments);
    for (;;) {
        // The word getopt_long reads next (optind is 0 only before the first).
        const int at = optind > 0 ? optind : 1;
        const int code = getopt_long(count, words, kShortOptions, kLongOptions, nullptr);
        if (code == kEndCode) {
            // musl's getopt_long ends at a lone "-", which the others hand
            // back as a word.
            if (at < count && optind == at && Is(arguments[at], "-")) {
                return Mistake(kUnknownOptionLine, arguments[at]);
            }
            break;
        }
        const char* word = arguments[at];
        const char* value = optarg;
        switch (code) {
        case kWordCode:
            // Words are ignored; a lone "-" is a mistake, as an option would be.
            if (Is(value, "-")) {
                return Mistake(kUnknownOptionLine, value);
            }
            break;
        case kHelpCode:
        case kVersionCode:
            // -h and -V stand alone: a word of letters joined after one
            // dash is no option of ours.
            if (word[1] != '-' && word[2] != '\0') {
                return Mistake(kUnknownOptionLine, word);
            }
            return Text(code == kHelpCode ? kHelpText : kVersionText);
        case kWindowCode:
            answer.options.window = true;
            break;
        case kDesktopCode:
            answer.options.desktop = true;
            break;
        case kVsyncCode:
            answer.options.vsync = true;
            break;
        case kShowFpsCode:
            answer.options.showFps = true;
            break;
        case kFpsCode:
            answer.options.framesPerSecond = WholeNumberIn(value, kMaxFramesPerSecond);
            if (answer.options.framesPerSecond == 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid frames a second for --fps: '%.*s' (a whole "
                               "number from 1 to 1000)\n",
                               value);
            }
            break;
        case kMonitorCode:
            answer.options.monitor = MonitorIn(value);
            if (answer.options.monitor < 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid monitor for --monitor: '%.*s' (a whole number "
                               "from 0 to 99)\n",
                               value);
            }
            break;
        case kGeometryCode:
            if (!WindowSizeIn(value, &answer.options.width, &answer.options.height)) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid size for --geometry: '%.*s' (WxH, each a whole "
                               "number from 64 to 16384)\n",
                               value);
            }
            break;
        case kCubeCode:
            answer.options.cube = true;
            break;
        case kSwitchCode:
            answer.options.switchSeconds = WholeNumberIn(value, kMaxSwitchSeconds);
            if (answer.options.switchSeconds == 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": invalid seconds for --switch-every: '%.*s' (a whole number "
                               "from 1 to 3600)\n",
                               value);
            }
            break;
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
        case kRootCode:
            if (answer.options.hostWindow != 0) {
                return Mistake(TEMBROLIS_PROGRAM_NAME
                               ": %.*s and --window-id cannot be used together\n",
                               "--root");
            }
            answer.options.saver = SaverRole::kInWindow;
            break;
        case kWindowIdCode:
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
            break;
#endif
        default:
            return NotTaken(word);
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
