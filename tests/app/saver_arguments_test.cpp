// Tests: the arguments Windows starts a screen saver with, and the name that
// makes the program one.
#include "saver_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a saver's name at index 0, as Windows would. The list gets no closing null, so the count
// alone tells the parser where it ends.
SaverArguments Parse(const std::vector<const char*>& words) {
    std::vector<const char*> all = {"tembrolis.scr"};
    all.insert(all.end(), words.begin(), words.end());
    return ParseSaverArguments(static_cast<int>(all.size()), all.data());
}

// Only the preview insists on a window: "/p" without a number is a mistake, while no words at all,
// or ones it does not know such as "/sx", lead to the settings. The number may follow as a word or
// after a colon, in decimal or hex: 0x1a2b is 6699.
TEST(SaverArguments, EachRequestInEitherCaseAfterSlashOrDash) {
    struct Case {
        std::vector<const char*> words;
        SaverRequest request;
        unsigned long long window;
    };
    const std::vector<Case> cases = {
        {{"/s"}, SaverRequest::kRun, 0},
        {{"/S"}, SaverRequest::kRun, 0},
        {{"-s"}, SaverRequest::kRun, 0},
        {{"/s", "--fps", "5"}, SaverRequest::kRun, 0},
        {{"/p", "1234"}, SaverRequest::kPreview, 1234},
        {{"-P", "0x1a2b"}, SaverRequest::kPreview, 0x1a2b},
        {{"/p:4321"}, SaverRequest::kPreview, 4321},
        {{"/p"}, SaverRequest::kMistake, 0},
        {{"/p", "window"}, SaverRequest::kMistake, 0},
        {{}, SaverRequest::kSettings, 0},
        {{"/c"}, SaverRequest::kSettings, 0},
        {{"/C:5678"}, SaverRequest::kSettings, 5678},
        {{"-c:0x10"}, SaverRequest::kSettings, 0x10},
        {{"/a", "99"}, SaverRequest::kSettings, 0}, // a password change: nothing to do
        {{"/sx"}, SaverRequest::kSettings, 0},
        {{"s"}, SaverRequest::kSettings, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* word : c.words) {
            shown += std::string(" ") + word;
        }
        SCOPED_TRACE("arguments:" + shown);
        const SaverArguments parsed = Parse(c.words);
        EXPECT_EQ(parsed.request, c.request);
        // Checked for mistakes too, which must leave the window at 0.
        EXPECT_EQ(parsed.window, c.window);
    }
}

// The ending counts with its dot and in any case, so ".Scr" is enough and "scr" is not. A null
// name is allowed and is no saver.
TEST(SaverArguments, OnlyANameEndingInScrIsASaver) {
    EXPECT_TRUE(IsSaverName("C:\\Windows\\tembrolis.scr"));
    EXPECT_TRUE(IsSaverName("TEMBROLIS.SCR"));
    EXPECT_TRUE(IsSaverName(".Scr"));
    EXPECT_FALSE(IsSaverName("tembrolis.exe"));
    EXPECT_FALSE(IsSaverName("tembrolis.scr.exe"));
    EXPECT_FALSE(IsSaverName("scr"));
    EXPECT_FALSE(IsSaverName(""));
    EXPECT_FALSE(IsSaverName(nullptr));
}

} // namespace
