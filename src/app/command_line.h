// What the command line asks of the program: the show with its options, one of
// the two texts a user asks for (--help, --version), or nothing at all because
// of a mistake in it. A pure function of the words: the native programs hand
// it their argv, and any other front end can hand it words of its own.
#pragma once

#include "show_options.h"

#include <cstddef>

// The X screen saver's options, --root and --window-id: not on Windows, whose
// savers take their own arguments. The browser takes them as the desktop does
// (its command line and texts are the desktop's), and has no such window.
#ifndef _WIN32
#define TEMBROLIS_TAKES_WINDOW_IDS 1
#endif

enum class CommandLineRequest {
    kShow,    // run the show with `options`
    kText,    // print `text` on stdout and end with `exitCode` (0)
    kMistake, // print `mistake` on stderr and end with `exitCode` (2)
};

// The exit code of a command line with a mistake in it.
constexpr int kCommandLineMistakeExitCode = 2;
// Room for the mistake's two lines, each naming at most a bounded part of a word.
constexpr std::size_t kMistakeSize = 256;

struct CommandLine {
    CommandLineRequest request;
    ShowOptions options; // kShow: what was asked; all zero without options
    const char* text;    // kText: kHelpText or kVersionText; else null
    // kMistake: "tembrolis: ..." and "Try 'tembrolis --help'.", each ending in
    // a line break; else empty.
    char mistake[kMistakeSize];
    int exitCode; // 0, or kCommandLineMistakeExitCode
};

// Reads arguments[1] to arguments[count - 1] (arguments[0] names the program,
// and arguments[count] is null, as in argv) from left to right, with the C
// library's getopt_long. A long option may be shortened to any start of it
// that no other option shares ("--desk"); "--" ends the options, and what
// follows it is ignored. -h/--help and -V/--version answer at once, whatever
// follows; so does the first mistake: an unknown word beginning with '-' (a
// lone "-" and joined short options among them), the start of more than one
// option, --fps without a whole number from 1 to kMaxFramesPerSecond, or
// --monitor without one from 0 to kMaxMonitor, or --geometry without a size
// WxH of whole numbers from kMinWindowSide to kMaxWindowSide, --switch-every
// without one from 1 to kMaxSwitchSeconds, --window-id without a window id
// (WindowIdIn). --window and --desktop together are a mistake too, and so are
// --geometry (which implies --window) and --desktop, and --root and
// --window-id together or with either of them. Words not beginning with '-'
// are ignored, wherever they stand. The value of --fps is the next word,
// whatever it is, or follows "--fps="; the same for --monitor, --geometry,
// --switch-every and --window-id. Each call reads its line from the start.
CommandLine ParseCommandLine(int count, const char* const* arguments);

// The highest rate --fps takes.
constexpr int kMaxFramesPerSecond = 1000;
// The highest monitor --monitor takes.
constexpr int kMaxMonitor = 99;
// The least and the greatest width or height --geometry takes.
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 16384;
// The longest interval --switch-every takes, in seconds.
constexpr int kMaxSwitchSeconds = 3600;
// The largest window id: X numbers its resources in 32 bits, and so does a
// Windows window handle's significant part.
constexpr unsigned long long kMaxWindowId = 0xFFFFFFFFull;

// The window a word names: a number from 1 to kMaxWindowId in decimal, or in
// hex after "0x" or "0X"; 0 for anything else (signs, spaces, other letters).
unsigned long long WindowIdIn(const char* word);

// The usage text printed for --help: the options, the keys, the pictures, the
// exit codes.
extern const char* const kHelpText;
// The text printed for --version: "tembrolis " and the version on the first
// line, then the copyright, the licence and the warranty.
extern const char* const kVersionText;
