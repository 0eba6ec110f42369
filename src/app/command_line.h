// What the command line asks of the program: the show, or one of the two texts
// a user asks for with --help and --version. Every other argument is ignored.
#pragma once

// Looks at arguments[1] to arguments[count - 1] (arguments[0] names the
// program): the first one that is exactly "--help" or "--version" decides,
// and its text is returned; without either, null: the show runs.
const char* RequestedText(int count, const char* const* arguments);

// The usage text printed for --help: the keys, the pictures, the exit codes.
extern const char* const kHelpText;
// The text printed for --version: "tembrolis " and the version on the first
// line, then the copyright, the licence and the warranty.
extern const char* const kVersionText;
