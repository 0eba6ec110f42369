// Tests: which text, if any, a command line asks for, and what the texts say.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandLineCase {
    std::vector<const char*> arguments; // after the program's name
    const char* expected;               // kHelpText, kVersionText or null: the show
};

const char* RequestFor(const std::vector<const char*>& arguments) {
    std::vector<const char*> all = {"tembrolis"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RequestedText(static_cast<int>(all.size()), all.data());
}

TEST(CommandLine, TheFirstOptionDecidesAndEverythingElseIsIgnored) {
    const std::vector<CommandLineCase> cases = {
        {{}, nullptr},
        {{"--help"}, kHelpText},
        {{"--version"}, kVersionText},
        {{"--fullscreen", "-x", "picture.bmp", "--version"}, kVersionText},
        {{"--help", "--version"}, kHelpText},
        {{"--version", "--help"}, kVersionText},
        // Only the exact spellings count: no abbreviations, other cases,
        // short forms or Windows switches.
        {{"--hel"}, nullptr},
        {{"--helpme"}, nullptr},
        {{"--HELP"}, nullptr},
        {{"-h"}, nullptr},
        {{"-v"}, nullptr},
        {{"/?"}, nullptr},
        {{"help"}, nullptr},
        {{"--version=1"}, nullptr},
        {{""}, nullptr},
    };
    for (const CommandLineCase& c : cases) {
        std::string line;
        for (const char* argument : c.arguments) {
            line += std::string(" '") + argument + "'";
        }
        EXPECT_EQ(RequestFor(c.arguments), c.expected) << "arguments:" << line;
    }
}

TEST(CommandLine, TheProgramNameIsNotAnOption) {
    const char* arguments[] = {"--help"};
    EXPECT_EQ(RequestedText(1, arguments), nullptr);
}

} // namespace
