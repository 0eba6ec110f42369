// The keyboard controls: key scripts delivered through the window procedure,
// idle passes through ApplyControls, and the values they leave behind.
#include "shell_reset.h"

#include <string>
#include <vector>

namespace {

// One key message, or one idle pass when message is 0.
struct Step {
    UINT message;
    WPARAM key;
};
using Script = std::vector<Step>;

Script Down(WPARAM key) {
    return {{WM_KEYDOWN, key}};
}
Script Up(WPARAM key) {
    return {{WM_KEYUP, key}};
}
Script Idle(int passes = 1) {
    return Script(static_cast<std::size_t>(passes), Step{0, 0});
}
Script Times(int count, const Script& script) {
    Script result;
    for (int i = 0; i < count; ++i) {
        result = result + script;
    }
    return result;
}
// A press that an idle pass sees held, then a release that the next one sees.
Script Press(WPARAM key) {
    return Down(key) + Idle() + Up(key) + Idle();
}
// A press and its release both taken between two idle passes, as when the
// loop was busy.
Script Tap(WPARAM key) {
    return Down(key) + Up(key);
}

void RunScript(const Script& script) {
    for (const Step& step : script) {
        if (step.message == 0) {
            ApplyControls();
        } else {
            WindowProc(fake::WindowHandle(), step.message, step.key, 0);
        }
    }
}

struct Expected {
    float particleHalfSize;
    float spinSpeedX;
    float spinSpeedY;
    StoredBool showFountain;
    StoredBool plusLatch;
    StoredBool minusLatch;
    StoredBool spaceLatch;
};

struct ControlsCase {
    const char* name;
    Script script;
    Expected expected;
};

constexpr StoredBool T = kStoredTrue;
constexpr StoredBool F = kStoredFalse;

class ControlsTest : public ShellTest, public ::testing::WithParamInterface<ControlsCase> {};

TEST_P(ControlsTest, ScriptLeavesExactValues) {
    const ControlsCase& c = GetParam();
    RunScript(c.script);
    const Expected& e = c.expected;
    EXPECT_EQ(Bits(sceneControls.particleHalfSize), Bits(e.particleHalfSize))
        << sceneControls.particleHalfSize << " instead of " << e.particleHalfSize;
    EXPECT_EQ(Bits(sceneControls.spinSpeedX), Bits(e.spinSpeedX))
        << sceneControls.spinSpeedX << " instead of " << e.spinSpeedX;
    EXPECT_EQ(Bits(sceneControls.spinSpeedY), Bits(e.spinSpeedY))
        << sceneControls.spinSpeedY << " instead of " << e.spinSpeedY;
    EXPECT_EQ(sceneControls.showFountain, e.showFountain);
    EXPECT_EQ(mainLoop.plusLatch, e.plusLatch);
    EXPECT_EQ(mainLoop.minusLatch, e.minusLatch);
    EXPECT_EQ(mainLoop.spaceLatch, e.spaceLatch);
    EXPECT_TRUE(fake::state.log.empty()) << "the controls call nothing";
}

INSTANTIATE_TEST_SUITE_P(
    KeyScripts, ControlsTest,
    ::testing::Values(
        ControlsCase{
            "FiveMinusPresses", Times(5, Press(VK_SUBTRACT)), {0.9999999f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"FifteenMinusPressesMissZero",
                     Times(15, Press(VK_SUBTRACT)),
                     {-1.9222497e-07f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"SixteenMinusPressesGoNegative",
                     Times(16, Press(VK_SUBTRACT)),
                     {-0.100000195f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{
            "TenPlusPresses", Times(10, Press(VK_ADD)), {2.4999995f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{
            "UpHeldFortyPasses", Down(VK_UP) + Idle(40), {1.5f, 9.290874e-08f, 0.6f, T, F, F, F}},
        ControlsCase{"UpHeldFortyOnePassesReverses",
                     Down(VK_UP) + Idle(41),
                     {1.5f, -0.009999907f, 0.6f, T, F, F, F}},
        ControlsCase{"LeftHeldSixtyPasses",
                     Down(VK_LEFT) + Idle(60),
                     {1.5f, 0.4f, 3.01525e-07f, T, F, F, F}},
        ControlsCase{"DownAndRightAdd",
                     Down(VK_DOWN) + Down(VK_RIGHT) + Idle(),
                     {1.5f, 0.41f, 0.61f, T, F, F, F}},
        ControlsCase{"UpAndDownTogetherReturnExactly",
                     Down(VK_UP) + Down(VK_DOWN) + Idle(25),
                     {1.5f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"PlusAndMinusOnOnePassPlusFirst",
                     Down(VK_ADD) + Down(VK_SUBTRACT) + Idle(),
                     {1.5f, 0.4f, 0.6f, T, T, T, F}},
        // A tap between two idle passes counts as held on the next pass only:
        // each key acts once, and the pass after it finds the key released.
        ControlsCase{
            "TapPlusActsOnce", Idle() + Tap(VK_ADD) + Idle(3), {1.6f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"TapMinusActsOnce",
                     Idle() + Tap(VK_SUBTRACT) + Idle(3),
                     {1.4f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"TapSpaceTogglesOnce",
                     Idle() + Tap(VK_SPACE) + Idle(3),
                     {1.5f, 0.4f, 0.6f, F, F, F, F}},
        ControlsCase{
            "TapUpStepsOnce", Idle() + Tap(VK_UP) + Idle(3), {1.5f, 0.39000002f, 0.6f, T, F, F, F}},
        ControlsCase{
            "TapDownStepsOnce", Idle() + Tap(VK_DOWN) + Idle(3), {1.5f, 0.41f, 0.6f, T, F, F, F}},
        ControlsCase{
            "TapRightStepsOnce", Idle() + Tap(VK_RIGHT) + Idle(3), {1.5f, 0.4f, 0.61f, T, F, F, F}},
        ControlsCase{"TapLeftStepsOnce",
                     Idle() + Tap(VK_LEFT) + Idle(3),
                     {1.5f, 0.4f, 0.59000003f, T, F, F, F}},
        ControlsCase{
            "TapKeepsLatchForOnePass", Tap(VK_ADD) + Idle(), {1.6f, 0.4f, 0.6f, T, T, F, F}},
        ControlsCase{"TapsOfEveryKeyOnOnePass",
                     Tap(VK_SPACE) + Tap(VK_ADD) + Tap(VK_UP) + Tap(VK_RIGHT) + Idle(2),
                     {1.6f, 0.39000002f, 0.61f, F, F, F, F}},
        // Two taps before one pass, or a tap on the pass after a tap, act
        // once: the latch never saw the key released in between.
        ControlsCase{"TwoTapsBetweenPassesActOnce",
                     Tap(VK_ADD) + Tap(VK_ADD) + Idle(2),
                     {1.6f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"TapOnThePassAfterATapDoesNotAct",
                     Tap(VK_ADD) + Idle() + Tap(VK_ADD) + Idle(2),
                     {1.6f, 0.4f, 0.6f, T, F, F, F}},
        // A held key behaves as before: its auto-repeat is no new press, so a
        // release after a repeat stops it on the next pass.
        ControlsCase{"HeldArrowRepeatAndReleaseStopAtOnce",
                     Down(VK_UP) + Idle() + Down(VK_UP) + Up(VK_UP) + Idle(3),
                     {1.5f, 0.39000002f, 0.6f, T, F, F, F}},
        // A release followed by a new tap between two passes counts as held
        // once more: the arrow steps again, the latched + does not act.
        ControlsCase{"HoldThenReleaseAndTapBetweenPasses",
                     Down(VK_UP) + Down(VK_ADD) + Idle() + Up(VK_UP) + Up(VK_ADD) + Tap(VK_UP) +
                         Tap(VK_ADD) + Idle(3),
                     {1.6f, 0.38000003f, 0.6f, T, F, F, F}},
        ControlsCase{"AutoRepeatActsOnce",
                     Down(VK_ADD) + Idle() + Down(VK_ADD) + Idle() + Down(VK_ADD) + Down(VK_ADD) +
                         Idle(3),
                     {1.6f, 0.4f, 0.6f, T, T, F, F}},
        ControlsCase{"ReleaseAndRepressBetweenPassesKeepLatch",
                     Down(VK_ADD) + Idle() + Up(VK_ADD) + Down(VK_ADD) + Idle(),
                     {1.6f, 0.4f, 0.6f, T, T, F, F}},
        ControlsCase{"ReleaseAndRepressBetweenPassesKeepArrowHeld",
                     Down(VK_DOWN) + Idle() + Up(VK_DOWN) + Down(VK_DOWN) + Idle() + Up(VK_DOWN) +
                         Idle(2),
                     {1.5f, 0.42f, 0.6f, T, F, F, F}},
        ControlsCase{"ReleaseSeenThenNewPressActs",
                     Press(VK_ADD) + Press(VK_ADD),
                     {1.7f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"HeldSpaceTogglesOnce",
                     Down(VK_SPACE) + Idle(5) + Down(VK_SPACE) + Idle(5),
                     {1.5f, 0.4f, 0.6f, F, F, F, T}},
        ControlsCase{"TwoSpacePressesToggleBack",
                     Press(VK_SPACE) + Press(VK_SPACE),
                     {1.5f, 0.4f, 0.6f, T, F, F, F}},
        ControlsCase{"MainKeyboardPlusAndMinusDoNothing",
                     Down(VK_OEM_PLUS) + Down(VK_OEM_MINUS) + Idle(3),
                     {1.5f, 0.4f, 0.6f, T, F, F, F}}),
    [](const ::testing::TestParamInfo<ControlsCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(ShellTest, SpaceTurnsAnyNonzeroShowFountainIntoZero) {
    sceneControls.showFountain = 1;
    RunScript(Press(VK_SPACE));
    EXPECT_EQ(sceneControls.showFountain, kStoredFalse);
    RunScript(Press(VK_SPACE));
    EXPECT_EQ(sceneControls.showFountain, kStoredTrue);
}

} // namespace
