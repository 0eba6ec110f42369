// The program's name, as its command, its --help and --version texts and the
// lines it writes on stderr give it.
#pragma once

// A string literal, so that texts made at compile time can be built around it.
#define TEMBROLIS_PROGRAM_NAME "tembrolis"
