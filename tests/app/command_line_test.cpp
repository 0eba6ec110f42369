// Tests: what a command line asks for (the show with its options, a text, or a
// mistake with its lines and exit code), and what the help text lists.
#include "command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The words after the program's name, ended by a null as argv is.
CommandLine Parse(const std::vector<const char*>& words) {
    // Index 0 is the place of the program's own name, which the parser skips, so the words under
    // test have to start at index 1.
    std::vector<const char*> all = {"tembrolis"};
    all.insert(all.end(), words.begin(), words.end());
    // The closing null belongs to the array but not to the count. For {"--fps", "50"} the vector
    // holds four entries and the parser is told 3, just as main would get them.
    all.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(all.size()) - 1, all.data());
}

// Joins the words for a failure's trace. Each word gets its own quotes, so that an empty word or
// one with a leading blank stays visible: {"--fps", ""} becomes " '--fps' ''".
std::string Shown(const std::vector<const char*>& words) {
    std::string line;
    for (const char* word : words) {
        line += std::string(" '") + word + "'";
    }
    return line;
}

// Builds the expected options of a row. The arguments go by position and four of them are bools,
// so two swapped ones still compile: the order is window, desktop, rate, vsync, show-fps. Starting
// from {} leaves the options without a parameter here, such as the monitor and the size, at zero.
ShowOptions Options(bool window, bool desktop, int framesPerSecond, bool vsync, bool showFps) {
    ShowOptions options = {};
    options.window = window;
    options.desktop = desktop;
    options.framesPerSecond = framesPerSecond;
    options.vsync = vsync;
    options.showFps = showFps;
    return options;
}

// What a line without options must give. A rate of 0 can only mean that none was asked for, since
// --fps refuses 0.
const ShowOptions kNone = {};

// A line that must lead to the show. The loops over these rows compare just the five fields that
// Options() sets, so a row that needs the monitor, the size or the cube belongs in another table.
struct ShowCase {
    std::vector<const char*> words; // after the program's name
    ShowOptions options;
};

// Each row compares all five options, so it shows that the ones given are taken and also that the
// others stay off. The rates 1 and 1000 are the two ends of the accepted range, and 007 is read in
// decimal as 7, not refused for its zeros.
TEST(CommandLine, OptionsOfTheShow) {
    const std::vector<ShowCase> cases = {
        {{}, kNone},
        {{"--window"}, Options(true, false, 0, false, false)},
        {{"--desktop"}, Options(false, true, 0, false, false)},
        {{"--fps", "50"}, Options(false, false, 50, false, false)},
        {{"--fps=60"}, Options(false, false, 60, false, false)},
        {{"--fps", "1"}, Options(false, false, 1, false, false)},
        {{"--fps", "1000"}, Options(false, false, 1000, false, false)},
        {{"--fps", "007"}, Options(false, false, 7, false, false)},
        {{"--vsync"}, Options(false, false, 0, true, false)},
        {{"--show-fps"}, Options(false, false, 0, false, true)},
        {{"--desktop", "--fps", "30", "--vsync", "--show-fps"},
         Options(false, true, 30, true, true)},
        {{"--show-fps", "--window", "--fps=75"}, Options(true, false, 75, false, true)},
        // The last rate counts; an option given twice is given.
        {{"--fps", "30", "--fps", "60"}, Options(false, false, 60, false, false)},
        {{"--window", "--window"}, Options(true, false, 0, false, false)},
        // Words that do not begin with '-' are ignored, wherever they stand.
        {{"picture.bmp", "--window", "help", "/?", "", "50"},
         Options(true, false, 0, false, false)},
    };
    for (const ShowCase& c : cases) {
        const CommandLine parsed = Parse(c.words);
        // The trace lasts until the end of this pass of the loop, so a failed check below names
        // the words of its own row.
        SCOPED_TRACE("arguments:" + Shown(c.words));
        EXPECT_EQ(parsed.request, CommandLineRequest::kShow);
        EXPECT_EQ(parsed.options.window, c.options.window);
        EXPECT_EQ(parsed.options.desktop, c.options.desktop);
        // The rate is compared as a number, so "--fps 60" and "--fps=60" have to end in the same
        // value.
        EXPECT_EQ(parsed.options.framesPerSecond, c.options.framesPerSecond);
        EXPECT_EQ(parsed.options.vsync, c.options.vsync);
        EXPECT_EQ(parsed.options.showFps, c.options.showFps);
        // A show has no text at all, hence a null pointer, while its mistake must be an empty
        // string: EXPECT_STREQ does not take a null for "".
        EXPECT_EQ(parsed.text, nullptr);
        EXPECT_STREQ(parsed.mistake, "");
        EXPECT_EQ(parsed.exitCode, 0);
    }
}

// The monitor has its own table because ShowCase does not compare it. Without the option the
// result is 0, the same as for "--monitor 0", so callers cannot tell these two apart. 99 is the
// highest number taken; 100 is among the mistakes further down.
TEST(CommandLine, TheMonitorToRunOn) {
    const std::vector<std::pair<std::vector<const char*>, int>> cases = {
        {{}, 0},
        {{"--monitor", "1"}, 1},
        {{"--monitor=2"}, 2},
        {{"--monitor", "0"}, 0},
        {{"--monitor", "99"}, 99},
        {{"--monitor", "01"}, 1},
        {{"--window", "--monitor", "3", "--fps", "50"}, 3},
        // The last one counts.
        {{"--monitor", "1", "--monitor=4"}, 4},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = Parse(c.first);
        SCOPED_TRACE("arguments:" + Shown(c.first));
        EXPECT_EQ(parsed.request, CommandLineRequest::kShow);
        // In the row with --window and --fps around it, this also checks that 3 is taken as the
        // monitor and 50 is not.
        EXPECT_EQ(parsed.options.monitor, c.second);
    }
    // The table above looks at the monitor alone. These two lines check that the options before
    // and after it on the line are still read, so that its value uses up exactly one word.
    EXPECT_TRUE(Parse({"--window", "--monitor", "3"}).options.window);
    EXPECT_EQ(Parse({"--monitor", "3", "--fps", "50"}).options.framesPerSecond, 50);
}

// A line with the inner size it must give. A width of 0 stands for no size asked, and the test
// also derives from it whether a window is expected.
struct GeometryCase {
    std::vector<const char*> words;
    int width; // the window's inside, 0 x 0 without --geometry
    int height;
};

// The sizes 64 and 16384 are the ends of the range for each side, and each is tried both as width
// and as height, so that a limit applied to one side only would show. Leading zeros do not change
// a number: 0640x0480 is 640 by 480.
TEST(CommandLine, TheWindowsInsideImpliesAWindow) {
    const std::vector<GeometryCase> cases = {
        {{}, 0, 0},
        {{"--geometry", "1024x768"}, 1024, 768},
        {{"--geometry=800x600", "--window"}, 800, 600},
        {{"--window", "--geometry", "64x16384"}, 64, 16384},
        {{"--geometry", "16384x64"}, 16384, 64},
        {{"--geometry", "0640x0480"}, 640, 480},
        // The last one counts.
        {{"--geometry", "100x100", "--geometry=300x200"}, 300, 200},
    };
    for (const GeometryCase& c : cases) {
        const CommandLine parsed = Parse(c.words);
        SCOPED_TRACE("arguments:" + Shown(c.words));
        // An ASSERT ends the whole test at the first row that is not a show, so the rows after it
        // are not tried in that run.
        ASSERT_EQ(parsed.request, CommandLineRequest::kShow);
        EXPECT_EQ(parsed.options.width, c.width);
        EXPECT_EQ(parsed.options.height, c.height);
        // A size is a window's: it needs no --window of its own.
        EXPECT_EQ(parsed.options.window, c.width != 0);
        // A size implies a window but must not touch the desktop option, because the two together
        // are refused as a mistake.
        EXPECT_FALSE(parsed.options.desktop);
    }
    // The word after the size is read as an option again, so the rate behind it must arrive.
    EXPECT_EQ(Parse({"--geometry", "800x600", "--fps", "50"}).options.framesPerSecond, 50);
}

// A line that must not lead to the show, with its answer. Normally exactly one of text and mistake
// is set. The test of abbreviations also uses rows where both are null, and there they mean that
// the line does lead to the show.
struct AnswerCase {
    std::vector<const char*> words;
    const char* text;    // kHelpText, kVersionText, or null for a mistake
    const char* mistake; // the mistake's own line, without the hint to --help
};

// The words are read from left to right and the first text or mistake decides. "--window --fps abc
// --desktop" is reported for abc, although --window and --desktop also exclude each other, and
// "--window --help --windw --desktop" gives the help without a complaint about what follows.
TEST(CommandLine, TextsAndMistakesAnswerTheFirstOfThemInTheLine) {
    // Many values lie one step outside a limit: 0 and 1001 for the rate, 100 for the monitor, 63
    // and 16385 for a side. The value of twenty nines does not fit in 64 bits and must be refused,
    // not wrapped into the range. An option that needs a value takes the next word even if it
    // begins with '-', so "--fps --window" complains about '--window' as a rate. Two options that
    // exclude each other are named in one fixed order, whichever came first.
    const std::vector<AnswerCase> cases = {
        {{"--help"}, kHelpText, nullptr},
        {{"-h"}, kHelpText, nullptr},
        {{"--version"}, kVersionText, nullptr},
        {{"-V"}, kVersionText, nullptr},
        {{"--help", "--version"}, kHelpText, nullptr},
        {{"--version", "-h"}, kVersionText, nullptr},
        {{"--window", "--fps", "abc", "--desktop"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: 'abc' (a whole number from 1 to 1000)\n"},
        {{"--window", "--help", "--windw", "--desktop"}, kHelpText, nullptr},
        {{"picture.bmp", "--version", "--fps"}, kVersionText, nullptr},
        {{"--windw", "--help"}, nullptr, "tembrolis: unknown option '--windw'\n"},
        {{"--fullscreen", "-x", "picture.bmp", "--version"},
         nullptr,
         "tembrolis: unknown option '--fullscreen'\n"},
        // A bad rate, or none.
        {{"--fps", "0"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '0' (a whole number from 1 to 1000)\n"},
        {{"--fps", "1001"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '1001' (a whole number from 1 to 1000)\n"},
        {{"--fps", "99999999999999999999"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '99999999999999999999' (a whole number "
         "from 1 to 1000)\n"},
        {{"--fps", "-5"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '-5' (a whole number from 1 to 1000)\n"},
        {{"--fps", "50.5"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '50.5' (a whole number from 1 to 1000)\n"},
        {{"--fps", " 50"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: ' 50' (a whole number from 1 to 1000)\n"},
        {{"--fps", ""},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '' (a whole number from 1 to 1000)\n"},
        {{"--fps="},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '' (a whole number from 1 to 1000)\n"},
        {{"--fps", "--window"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '--window' (a whole number from 1 to "
         "1000)\n"},
        {{"--window", "--fps"},
         nullptr,
         "tembrolis: option '--fps' needs a number of frames a second\n"},
        // A bad monitor, or none.
        {{"--monitor", "100"},
         nullptr,
         "tembrolis: invalid monitor for --monitor: '100' (a whole number from 0 to 99)\n"},
        {{"--monitor", "-1"},
         nullptr,
         "tembrolis: invalid monitor for --monitor: '-1' (a whole number from 0 to 99)\n"},
        {{"--monitor", "one"},
         nullptr,
         "tembrolis: invalid monitor for --monitor: 'one' (a whole number from 0 to 99)\n"},
        {{"--monitor="},
         nullptr,
         "tembrolis: invalid monitor for --monitor: '' (a whole number from 0 to 99)\n"},
        {{"--monitor"}, nullptr, "tembrolis: option '--monitor' needs a monitor number\n"},
        {{"--monitor1"}, nullptr, "tembrolis: unknown option '--monitor1'\n"},
        // A bad size, or none.
        {{"--geometry"}, nullptr, "tembrolis: option '--geometry' needs a size WxH\n"},
        {{"--window", "--geometry"}, nullptr, "tembrolis: option '--geometry' needs a size WxH\n"},
        {{"--geometry", "63x480"},
         nullptr,
         "tembrolis: invalid size for --geometry: '63x480' (WxH, each a whole number from 64 to "
         "16384)\n"},
        {{"--geometry", "640x16385"},
         nullptr,
         "tembrolis: invalid size for --geometry: '640x16385' (WxH, each a whole number from 64 "
         "to 16384)\n"},
        {{"--geometry", "99999999999999999999x480"},
         nullptr,
         "tembrolis: invalid size for --geometry: '99999999999999999999x480' (WxH, each a whole "
         "number from 64 to 16384)\n"},
        {{"--geometry", "640"},
         nullptr,
         "tembrolis: invalid size for --geometry: '640' (WxH, each a whole number from 64 to "
         "16384)\n"},
        {{"--geometry", "640x"},
         nullptr,
         "tembrolis: invalid size for --geometry: '640x' (WxH, each a whole number from 64 to "
         "16384)\n"},
        {{"--geometry", "x480"},
         nullptr,
         "tembrolis: invalid size for --geometry: 'x480' (WxH, each a whole number from 64 to "
         "16384)\n"},
        {{"--geometry", "640X480"},
         nullptr,
         "tembrolis: invalid size for --geometry: '640X480' (WxH, each a whole number from 64 to "
         "16384)\n"},
        {{"--geometry", "640x480+10+10"},
         nullptr,
         "tembrolis: invalid size for --geometry: '640x480+10+10' (WxH, each a whole number from "
         "64 to 16384)\n"},
        {{"--geometry", "-640x480"},
         nullptr,
         "tembrolis: invalid size for --geometry: '-640x480' (WxH, each a whole number from 64 "
         "to 16384)\n"},
        {{"--geometry", " 640x480"},
         nullptr,
         "tembrolis: invalid size for --geometry: ' 640x480' (WxH, each a whole number from 64 "
         "to 16384)\n"},
        {{"--geometry="},
         nullptr,
         "tembrolis: invalid size for --geometry: '' (WxH, each a whole number from 64 to "
         "16384)\n"},
        {{"--geometry", "--window"},
         nullptr,
         "tembrolis: invalid size for --geometry: '--window' (WxH, each a whole number from 64 "
         "to 16384)\n"},
        {{"--geometry800x600"}, nullptr, "tembrolis: unknown option '--geometry800x600'\n"},
        // Two ways of running that exclude each other.
        {{"--geometry", "800x600", "--desktop"},
         nullptr,
         "tembrolis: --geometry and --desktop cannot be used together\n"},
        {{"--desktop", "--geometry=800x600"},
         nullptr,
         "tembrolis: --geometry and --desktop cannot be used together\n"},
        {{"--window", "--desktop"},
         nullptr,
         "tembrolis: --window and --desktop cannot be used together\n"},
        {{"--desktop", "--fps", "50", "--window"},
         nullptr,
         "tembrolis: --window and --desktop cannot be used together\n"},
        // Only the options' spellings and their abbreviations count: no other
        // cases, joined short options, values where none is taken, or "-".
        {{"--helpme"}, nullptr, "tembrolis: unknown option '--helpme'\n"},
        {{"--HELP"}, nullptr, "tembrolis: unknown option '--HELP'\n"},
        {{"-v"}, nullptr, "tembrolis: unknown option '-v'\n"},
        {{"-hV"}, nullptr, "tembrolis: unknown option '-hV'\n"},
        {{"--version=1"}, nullptr, "tembrolis: unknown option '--version=1'\n"},
        {{"--window=yes"}, nullptr, "tembrolis: unknown option '--window=yes'\n"},
        {{"--fps50"}, nullptr, "tembrolis: unknown option '--fps50'\n"},
        {{"-fps", "50"}, nullptr, "tembrolis: unknown option '-fps'\n"},
        {{"-"}, nullptr, "tembrolis: unknown option '-'\n"},
        {{"--window", "-", "--help"}, nullptr, "tembrolis: unknown option '-'\n"},
        {{"--=5"}, nullptr, "tembrolis: unknown option '--=5'\n"},
    };
    for (const AnswerCase& c : cases) {
        const CommandLine parsed = Parse(c.words);
        SCOPED_TRACE("arguments:" + Shown(c.words));
        // The row's text pointer chooses the kind of answer, so a row for a mistake has to keep it
        // null.
        if (c.text != nullptr) {
            EXPECT_EQ(parsed.request, CommandLineRequest::kText);
            // This compares pointers, not characters: the parser must hand out the constant
            // itself, and a copy with the same words would fail.
            EXPECT_EQ(parsed.text, c.text);
            EXPECT_STREQ(parsed.mistake, "");
            // Asking for the help or the version is no error, so the exit code is 0 as for a show.
            EXPECT_EQ(parsed.exitCode, 0);
        } else {
            EXPECT_EQ(parsed.request, CommandLineRequest::kMistake);
            EXPECT_EQ(parsed.text, nullptr);
            // The std::string makes this a comparison of characters, over the whole message. The
            // table holds the first line only and the hint, the same for every mistake, is added
            // here; a change of the hint must be made in each test that adds it.
            EXPECT_EQ(parsed.mistake, std::string(c.mistake) + "Try 'tembrolis --help'.\n");
            // Every mistake, whatever its kind, ends with exit code 2, which sets it apart from
            // the 0 of shows and texts.
            EXPECT_EQ(parsed.exitCode, 2);
        }
    }
}

// The test has two halves: lines that are taken, with the role and window they give, and lines
// that are refused. TEMBROLIS_TAKES_WINDOW_IDS decides in both which rows exist, because without
// it --root and --window-id are unknown options. The rows for --cube and --switch-every hold in
// either build.
TEST(CommandLine, TheScreenSaverAndItsScenes) {
    // The role and the window are separate results. --root gives the role kInWindow with a
    // hostWindow of 0, so 0 there means that no id was named, not that the program runs as usual.
    struct SaverCase {
        std::vector<const char*> words;
        bool cube;
        int switchSeconds;
        SaverRole saver;
        unsigned long long hostWindow;
    };
    // An id may be decimal or hex, with 0x or 0X in front: 0x60000c is 6 * 1048576 + 12, which is
    // the 6291468 of the decimal row. 4294967295 is the largest id taken, the highest value of 32
    // bits; the next one, 0x100000000, is among the mistakes below.
    const std::vector<SaverCase> cases = {
        {{"--cube"}, true, 0, SaverRole::kNone, 0},
        {{"--switch-every", "1"}, false, 1, SaverRole::kNone, 0},
        {{"--switch-every=3600", "--cube"}, true, 3600, SaverRole::kNone, 0},
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
        {{"--root"}, false, 0, SaverRole::kInWindow, 0},
        {{"--window-id", "0x60000c"}, false, 0, SaverRole::kInWindow, 0x60000c},
        {{"--window-id=0X60000C"}, false, 0, SaverRole::kInWindow, 0x60000c},
        {{"--window-id", "6291468"}, false, 0, SaverRole::kInWindow, 6291468},
        {{"--window-id", "4294967295"}, false, 0, SaverRole::kInWindow, 0xFFFFFFFFull},
        {{"--root", "--cube", "--switch-every", "30", "--fps", "20"},
         true,
         30,
         SaverRole::kInWindow,
         0},
#endif
    };
    for (const SaverCase& c : cases) {
        const CommandLine parsed = Parse(c.words);
        SCOPED_TRACE("arguments:" + Shown(c.words));
        // If a row is refused, the parser's own message is printed with the failure and tells
        // which word it did not take.
        ASSERT_EQ(parsed.request, CommandLineRequest::kShow) << parsed.mistake;
        EXPECT_EQ(parsed.options.cube, c.cube);
        EXPECT_EQ(parsed.options.switchSeconds, c.switchSeconds);
        EXPECT_EQ(parsed.options.saver, c.saver);
        // Checked for each row, so that the lines with only --cube or --switch-every must leave
        // the window at 0.
        EXPECT_EQ(parsed.options.hostWindow, c.hostWindow);
    }
    // Here every text is null, so the loop below needs no branch. 0 and 3601 lie just outside the
    // 1 to 3600 seconds allowed, and 1.5 shows that a number must be whole. "12ab" is refused as
    // an id because hex digits count only after 0x. --root and --window-id each exclude the other,
    // and the table also pairs them with --window, --desktop and --geometry.
    const std::vector<AnswerCase> mistakes = {
        {{"--switch-every", "0"},
         nullptr,
         "tembrolis: invalid seconds for --switch-every: '0' (a whole number from 1 to 3600)\n"},
        {{"--switch-every", "3601"},
         nullptr,
         "tembrolis: invalid seconds for --switch-every: '3601' (a whole number from 1 to "
         "3600)\n"},
        {{"--switch-every=1.5"},
         nullptr,
         "tembrolis: invalid seconds for --switch-every: '1.5' (a whole number from 1 to 3600)\n"},
        {{"--switch-every"},
         nullptr,
         "tembrolis: option '--switch-every' needs a number of seconds\n"},
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
        {{"--window-id"}, nullptr, "tembrolis: option '--window-id' needs a window id\n"},
        {{"--window-id", "0"},
         nullptr,
         "tembrolis: invalid window id for --window-id: '0' (a number in decimal, or in hex after "
         "0x)\n"},
        {{"--window-id", "0x"},
         nullptr,
         "tembrolis: invalid window id for --window-id: '0x' (a number in decimal, or in hex "
         "after 0x)\n"},
        {{"--window-id", "0x100000000"},
         nullptr,
         "tembrolis: invalid window id for --window-id: '0x100000000' (a number in decimal, or in "
         "hex after 0x)\n"},
        {{"--window-id", "12ab"},
         nullptr,
         "tembrolis: invalid window id for --window-id: '12ab' (a number in decimal, or in hex "
         "after 0x)\n"},
        {{"--window-id", "-5"},
         nullptr,
         "tembrolis: invalid window id for --window-id: '-5' (a number in decimal, or in hex "
         "after 0x)\n"},
        {{"--root", "--window-id", "5"},
         nullptr,
         "tembrolis: --root and --window-id cannot be used together\n"},
        {{"--window-id", "5", "--root"},
         nullptr,
         "tembrolis: --root and --window-id cannot be used together\n"},
        {{"--root", "--window"},
         nullptr,
         "tembrolis: --window cannot be used with --root or --window-id\n"},
        {{"--desktop", "--window-id", "5"},
         nullptr,
         "tembrolis: --desktop cannot be used with --root or --window-id\n"},
        {{"--root", "--geometry", "800x600"},
         nullptr,
         "tembrolis: --geometry cannot be used with --root or --window-id\n"},
#else
        // Windows savers take their own arguments (saver_arguments.h).
        {{"--root"}, nullptr, "tembrolis: unknown option '--root'\n"},
        {{"--window-id", "5"}, nullptr, "tembrolis: unknown option '--window-id'\n"},
#endif
        {{"--cubes"}, nullptr, "tembrolis: unknown option '--cubes'\n"},
    };
    for (const AnswerCase& c : mistakes) {
        const CommandLine parsed = Parse(c.words);
        SCOPED_TRACE("arguments:" + Shown(c.words));
        // The parser must refuse the line; the two checks after this one then fix the message and
        // the exit code.
        EXPECT_EQ(parsed.request, CommandLineRequest::kMistake);
        EXPECT_EQ(parsed.mistake, std::string(c.mistake) + "Try 'tembrolis --help'.\n");
        EXPECT_EQ(parsed.exitCode, 2);
    }
}

// Which abbreviations work depends on the whole set of options. "--sh" is --show-fps, but "--s"
// could also be --switch-every; "--vs" is --vsync, but "--v" could also be --version. A new option
// with the same start as an old one can therefore break rows here that have nothing to do with it.
TEST(CommandLine, AbbreviationsAndTheEndOfTheOptions) {
    // An option may be shortened to any start of it that no other option
    // shares; "--" ends the options, and the words after it are ignored.
    const std::vector<ShowCase> shows = {
        {{"--desk"}, Options(false, true, 0, false, false)},
        {{"--fp", "30", "--vs", "--sh"}, Options(false, false, 30, true, true)},
        {{"--f=40"}, Options(false, false, 40, false, false)},
        {{"--"}, kNone},
        {{"--", "--windw", "--help"}, kNone},
        {{"--window", "--", "--desktop"}, Options(true, false, 0, false, false)},
        // Options after words, abbreviated or not.
        {{"picture.bmp", "--desk", "50", "--fps", "20"}, Options(false, true, 20, false, false)},
    };
    for (const ShowCase& c : shows) {
        const CommandLine parsed = Parse(c.words);
        SCOPED_TRACE("arguments:" + Shown(c.words));
        // A refused abbreviation stops the test here, with the parser's message, before its
        // options are compared.
        ASSERT_EQ(parsed.request, CommandLineRequest::kShow) << parsed.mistake;
        EXPECT_EQ(parsed.options.window, c.options.window);
        EXPECT_EQ(parsed.options.desktop, c.options.desktop);
        EXPECT_EQ(parsed.options.framesPerSecond, c.options.framesPerSecond);
        EXPECT_EQ(parsed.options.vsync, c.options.vsync);
        EXPECT_EQ(parsed.options.showFps, c.options.showFps);
    }
    // These options are not among the fields of ShowCase, so they are checked in one line of their
    // own. It mixes the two ways to give a value, as the next word and after '=', because an
    // abbreviation has to allow both.
    const CommandLine values = Parse({"--mon", "2", "--geo=800x600", "--cu", "--sw", "5"});
    ASSERT_EQ(values.request, CommandLineRequest::kShow) << values.mistake;
    EXPECT_EQ(values.options.monitor, 2);
    EXPECT_EQ(values.options.width, 800);
    EXPECT_EQ(values.options.height, 600);
    EXPECT_TRUE(values.options.cube);
    EXPECT_EQ(values.options.switchSeconds, 5);

    // This table has three kinds of rows: a text, a mistake, or neither, which stands for a show.
    // The messages differ in what they quote. An ambiguous word is quoted as typed, with its
    // value, as in '--win=5'; once the option is known its full name is used, so "--fp" complains
    // about '--fps'. A value where none is taken is again quoted as typed.
    const std::vector<AnswerCase> answers = {
        {{"--hel"}, kHelpText, nullptr},
        {{"--h", "--version"}, kHelpText, nullptr},
        {{"picture.bmp", "--vers"}, kVersionText, nullptr},
        // After "--" nothing is an option.
        {{"--", "--help"}, nullptr, nullptr},
        // Shared by two options: a mistake that names them.
        {{"--s"},
         nullptr,
         "tembrolis: option '--s' is ambiguous; possibilities: '--show-fps' '--switch-every'\n"},
        {{"--window", "--v", "--help"},
         nullptr,
         "tembrolis: option '--v' is ambiguous; possibilities: '--vsync' '--version'\n"},
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
        {{"--win"},
         nullptr,
         "tembrolis: option '--win' is ambiguous; possibilities: '--window' '--window-id'\n"},
        {{"--win=5"},
         nullptr,
         "tembrolis: option '--win=5' is ambiguous; possibilities: '--window' '--window-id'\n"},
#endif
        // An abbreviation is its option, in its mistakes too.
        {{"--fp"}, nullptr, "tembrolis: option '--fps' needs a number of frames a second\n"},
        {{"--mon", "x"},
         nullptr,
         "tembrolis: invalid monitor for --monitor: 'x' (a whole number from 0 to 99)\n"},
        {{"--desk=yes"}, nullptr, "tembrolis: unknown option '--desk=yes'\n"},
        // A value is the next word, "--" too.
        {{"--fps", "--", "--window"},
         nullptr,
         "tembrolis: invalid frames a second for --fps: '--' (a whole number from 1 to 1000)\n"},
    };
    for (const AnswerCase& c : answers) {
        const CommandLine parsed = Parse(c.words);
        SCOPED_TRACE("arguments:" + Shown(c.words));
        // The order of the branches matters: the text is tested first, then a null mistake means a
        // show, and only the last branch may build a string from c.mistake.
        if (c.text != nullptr) {
            EXPECT_EQ(parsed.request, CommandLineRequest::kText);
            EXPECT_EQ(parsed.text, c.text);
        } else if (c.mistake == nullptr) {
            EXPECT_EQ(parsed.request, CommandLineRequest::kShow) << parsed.mistake;
        } else {
            EXPECT_EQ(parsed.request, CommandLineRequest::kMistake);
            EXPECT_EQ(parsed.mistake, std::string(c.mistake) + "Try 'tembrolis --help'.\n");
            EXPECT_EQ(parsed.exitCode, 2);
        }
    }
#ifndef TEMBROLIS_TAKES_WINDOW_IDS
    // Without --window-id, --win is --window's alone.
    EXPECT_TRUE(Parse({"--win"}).options.window);
#endif
}

// The parser is called many times in one process, and a call must not depend on the one before it.
// Each round first parses a line that ends early and then a plain one, whose result must be as if
// it were the first.
TEST(CommandLine, EachLineIsReadFromItsStartWhateverTheLastLeftUnread) {
    // Each of these stops inside its line: in a word of joined short options,
    // at a mistake, at a text, at "--".
    const std::vector<std::vector<const char*>> stopped = {
        {"--window", "--desktop", "-hV"}, {"--fps", "5", "--fps"}, {"--cube", "--help", "--x"},
        {"--cube", "--", "--x"},          {"-", "--cube"},
    };
    for (const auto& words : stopped) {
        SCOPED_TRACE("after arguments:" + Shown(words));
        // The result is dropped on purpose; what counts is only what the call may leave behind for
        // the next one.
        Parse(words);
        // The second line has a single word after the name. A parser that went on from the place
        // where the first line stopped, say behind its third word, would pass over --vsync and
        // still report a show, so the option itself is checked too.
        const CommandLine next = Parse({"--vsync"});
        ASSERT_EQ(next.request, CommandLineRequest::kShow) << next.mistake;
        EXPECT_TRUE(next.options.vsync);
        // Some of the first lines contain --cube and this one does not, so a cube here would be an
        // option carried over.
        EXPECT_FALSE(next.options.cube);
    }
}

// The message has room for kMistakeSize characters, so a long word has to be shortened inside the
// quotes, and the end of the message must not be lost instead.
TEST(CommandLine, AVeryLongWordIsCutShortButBothLinesStay) {
    // The string is kept in a variable because Parse gets only a pointer into it, which must stay
    // valid during the call.
    const std::string word = "--" + std::string(1000, 'x');
    const CommandLine parsed = Parse({word.c_str()});
    ASSERT_EQ(parsed.request, CommandLineRequest::kMistake);
    const std::string mistake = parsed.mistake;
    // rfind with position 0 looks at the start alone, so this asks whether the message begins with
    // these words. The three x's show that a part of the word itself is kept.
    EXPECT_EQ(mistake.rfind("tembrolis: unknown option '--xxx", 0), 0u) << mistake;
    // The search text starts with the closing quote, so it is found only if the cut word is still
    // followed by its quote, the line's end and the complete hint.
    EXPECT_NE(mistake.find("'\nTry 'tembrolis --help'.\n"), std::string::npos) << mistake;
    // Strictly less, because size() does not count the null at the end, which needs a place of its
    // own within kMistakeSize.
    EXPECT_LT(mistake.size(), kMistakeSize);
}

// Calls the parser directly, since Parse() always puts a name of its own in front. As an ordinary
// word "--windw" is an unknown option, so a show here proves that index 0 is not read.
TEST(CommandLine, TheProgramNameIsNotAnOption) {
    const char* arguments[] = {"--windw", nullptr};
    EXPECT_EQ(ParseCommandLine(1, arguments).request, CommandLineRequest::kShow);
}

// Ties the parser and the help text together: each row has a line that uses an option and the
// spelling the help must contain for it. The table is kept by hand, so a new option needs a row
// here before this test can notice that the help lacks it.
TEST(CommandLine, HelpListsEveryOptionItTakes) {
    const std::vector<std::pair<std::vector<const char*>, const char*>> options = {
        {{"--window"}, "--window"},
        {{"--desktop"}, "--desktop"},
        {{"--fps", "5"}, "--fps N"},
        {{"--vsync"}, "--vsync"},
        {{"--show-fps"}, "--show-fps"},
        {{"-h"}, "-h, --help"},
        {{"-V"}, "-V, --version"},
        {{"--monitor", "1"}, "--monitor N"},
        {{"--geometry", "800x600"}, "--geometry WxH"},
        {{"--cube"}, "--cube"},
        {{"--switch-every", "5"}, "--switch-every S"},
#ifdef TEMBROLIS_TAKES_WINDOW_IDS
        {{"--root"}, "--root"},
        {{"--window-id", "5"}, "--window-id ID"},
#endif
    };
    for (const auto& option : options) {
        // The check is for anything but a mistake, not for a show, because -h and -V are answered
        // with a text.
        EXPECT_NE(Parse(option.first).request, CommandLineRequest::kMistake) << option.second;
        // strstr looks for the exact spelling, with the placeholder of the value, so changing
        // "--fps N" in the help means changing the row as well.
        EXPECT_NE(std::strstr(kHelpText, option.second), nullptr)
            << "--help does not list " << option.second;
    }
}

} // namespace
