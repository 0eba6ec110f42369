// The window procedure's message table: what each message changes, what it
// passes on to the default handling and what it returns.
#include "shell_reset.h"

#include <string>
#include <vector>

namespace {

constexpr LRESULT kDefault = 0x5EED; // what the fake's DefWindowProcA returns
// Lies outside the codes 0 to 255, so the loop over keyDown never meets it and expects every entry
// to be false.
constexpr int kNoKey = -1;
constexpr StoredBool T = kStoredTrue;
constexpr StoredBool F = kStoredFalse;

// One row of the table: the message sent, the state before it and everything expected after it.
// The name becomes the test's name, so it takes letters, digits and underscores only.
struct MessageCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    // Compared with the whole log, so nullptr means that no call at all may be made, not even the
    // default handling.
    const char* call;         // the one call the message leads to, or nullptr
    // For WM_ACTIVATE only the high word of wParam, the minimised flag, decides this. Losing focus
    // with that word 0 leaves the program active, and any other value, such as 0xFFFF, makes it
    // inactive.
    StoredBool isActiveAfter; // WM_ACTIVATE starts from the opposite, the rest from true
    // Set also for keys that must stay as they are, such as VK_MENU in WM_SYSKEYDOWN, where
    // keyBefore and keyAfter are both false.
    int key;                  // the keyDown entry the message may touch, or kNoKey
    StoredBool keyBefore;
    StoredBool keyAfter;
};

class WindowProcTest : public ShellTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(WindowProcTest, HandlesMessage) {
    const MessageCase& c = GetParam();
    // Starting from the opposite value shows that the handler really wrote the flag.
    // RestoredMakesActive expects true and starts from false; MinimisedMakesInactive expects false
    // and starts from true.
    mainLoop.isActive = c.message == WM_ACTIVATE && c.isActiveAfter ? F : T;
    // kNoKey is -1 and must not be used as an index.
    if (c.key != kNoKey) {
        mainLoop.keyDown[c.key] = c.keyBefore;
    }

    // The procedure is called directly, without a message queue, so just this one message is
    // handled.
    LRESULT result = WindowProc(fake::WindowHandle(), c.message, c.wParam, c.lParam);

    EXPECT_EQ(result, c.result);
    std::vector<std::string> calls;
    if (c.call != nullptr) {
        calls.push_back(c.call);
    }
    EXPECT_EQ(fake::state.log, calls);
    EXPECT_EQ(mainLoop.isActive, c.isActiveAfter);
    // Looks at all 256 entries, not only the one named. Were a code cut to 8 bits, 256 would land
    // on entry 0 and 511 on entry 255, and this loop would find it.
    for (int code = 0; code < 256; ++code) {
        StoredBool expected = code == c.key ? c.keyAfter : F;
        EXPECT_EQ(mainLoop.keyDown[code], expected) << "keyDown[" << code << "]";
    }
    // The three latches are joined with a bitwise or, so a bit set in any one of them fails the
    // check. No message in the table may touch them, key messages included.
    EXPECT_EQ(mainLoop.plusLatch | mainLoop.minusLatch | mainLoop.spaceLatch, F);
}

// clang-format off
const MessageCase kMessageTable[] = {
    {"ScreenSaverRefused", WM_SYSCOMMAND, SC_SCREENSAVE, 0, 0, nullptr, T, kNoKey, F, F},
    {"MonitorPowerRefused", WM_SYSCOMMAND, SC_MONITORPOWER, 2, 0, nullptr, T, kNoKey, F, F},
    {"ScreenSaverWithLowBitsPassedOn", WM_SYSCOMMAND, SC_SCREENSAVE | 1, 0, kDefault,
     "DefWindowProcA(W, 0x112, 0xf141, 0x0)", T, kNoKey, F, F},
    {"MonitorPowerWithLowBitsPassedOn", WM_SYSCOMMAND, SC_MONITORPOWER | 2, 0, kDefault,
     "DefWindowProcA(W, 0x112, 0xf172, 0x0)", T, kNoKey, F, F},
    {"CloseCommandPassedOn", WM_SYSCOMMAND, SC_CLOSE, 0, kDefault,
     "DefWindowProcA(W, 0x112, 0xf060, 0x0)", T, kNoKey, F, F},
    {"RestoredMakesActive", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0, 0, nullptr, T, kNoKey, F, F},
    {"FocusLossAloneStaysActive", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0, 0, nullptr, T, kNoKey, F, F},
    {"MinimisedMakesInactive", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0, 0, nullptr, F, kNoKey, F, F},
    {"AnyMinimisedFlagCounts", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0xFFFF), 0, 0, nullptr, F, kNoKey, F, F},
    {"ClosePostsQuitOnly", WM_CLOSE, 0, 0, 0, "PostQuitMessage(0)", T, kNoKey, F, F},
    {"KeyDownSetsEntry", WM_KEYDOWN, VK_SPACE, 0x390001, 0, nullptr, T, VK_SPACE, F, T},
    {"KeyUpClearsEntry", WM_KEYUP, VK_SPACE, 0, 0, nullptr, T, VK_SPACE, T, F},
    {"UnreadKeyRecorded", WM_KEYDOWN, 'Q', 0, 0, nullptr, T, 'Q', F, T},
    {"KeyCode0Recorded", WM_KEYDOWN, 0, 0, 0, nullptr, T, 0, F, T},
    {"KeyCode255Recorded", WM_KEYDOWN, 255, 0, 0, nullptr, T, 255, F, T},
    {"KeyCode256Ignored", WM_KEYDOWN, 256, 0, 0, nullptr, T, kNoKey, F, F},
    {"KeyCode511Ignored", WM_KEYDOWN, 0x1FF, 0, 0, nullptr, T, kNoKey, F, F},
    {"HugeKeyCodeIgnored", WM_KEYUP, ~WPARAM{0}, 0, 0, nullptr, T, kNoKey, F, F},
    {"SysKeyDownPassedOnNotRecorded", WM_SYSKEYDOWN, VK_MENU, 0x20380001, kDefault,
     "DefWindowProcA(W, 0x104, 0x12, 0x20380001)", T, VK_MENU, F, F},
    {"SysKeyUpClearsEntryAndIsPassedOn", WM_SYSKEYUP, VK_UP, 0x20480001, kDefault,
     "DefWindowProcA(W, 0x105, 0x26, 0x20480001)", T, VK_UP, T, F},
    {"SysKeyUpOfKeyNotHeldIsPassedOn", WM_SYSKEYUP, VK_F10, 0, kDefault,
     "DefWindowProcA(W, 0x105, 0x79, 0x0)", T, VK_F10, F, F},
    {"SysKeyUpCode256PassedOnOnly", WM_SYSKEYUP, 256, 0, kDefault,
     "DefWindowProcA(W, 0x105, 0x100, 0x0)", T, kNoKey, F, F},
    {"SizeGoesToResizeScene", WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), 0, "ResizeScene(800, 600)", T, kNoKey, F, F},
    {"MinimisedSizeZero", WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), 0, "ResizeScene(0, 0)", T, kNoKey, F, F},
    {"LargestSizeUnsigned", WM_SIZE, SIZE_RESTORED, MAKELPARAM(65535, 65535), 0,
     "ResizeScene(65535, 65535)", T, kNoKey, F, F},
    {"OtherMessageGivesDefaultResult", WM_CHAR, 'a', 1, kDefault,
     "DefWindowProcA(W, 0x102, 0x61, 0x1)", T, kNoKey, F, F},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(MessageTable, WindowProcTest, ::testing::ValuesIn(kMessageTable),
                         [](const ::testing::TestParamInfo<MessageCase>& param) {
                             // Uses the row's name in place of a running number, so a failure
                             // names its case.
                             return std::string(param.param.name);
                         });

} // namespace
