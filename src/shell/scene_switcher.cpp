// Switching between fountain and cube: at the start and on the clock.
#include "scene_switcher.h"

#include "performance_now.h"

#include "scene.h"

// Toggles the scene flag at a deadline kept in performance-counter ticks: StartSceneSwitching sets
// the first one, and SwitchSceneWhenDue compares the counter with it on each call.
SceneSwitcherState sceneSwitcher;

namespace {

// What a press of Space does to the scene.
void SwitchScene() {
    sceneControls.showFountain = sceneControls.showFountain ? kStoredFalse : kStoredTrue;
}

} // namespace

void StartSceneSwitching(const ShowOptions& options) {
    // Clears switching too, so both early returns below leave the clock off.
    sceneSwitcher = SceneSwitcherState{};
    if (options.cube) {
        SwitchScene();
    }
    if (options.switchSeconds <= 0) {
        return;
    }
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) {
        return;
    }
    sceneSwitcher.switching = true;
    sceneSwitcher.ticksPerSecond = frequency.QuadPart;
    sceneSwitcher.interval = frequency.QuadPart * options.switchSeconds;
    sceneSwitcher.nextSwitch = PerformanceNow() + sceneSwitcher.interval;
}

void SwitchSceneWhenDue() {
    if (!sceneSwitcher.switching) {
        return;
    }
    const LONGLONG now = PerformanceNow();
    if (now < sceneSwitcher.nextSwitch) {
        return;
    }
    SwitchScene();
    // Stepping from the due moment rather than from now keeps late passes from adding drift: due
    // at 100 with interval 50, a pass at 103 sets 150, but one at 170 sets 220.
    sceneSwitcher.nextSwitch += sceneSwitcher.interval;
    if (sceneSwitcher.nextSwitch <= now) {
        sceneSwitcher.nextSwitch = now + sceneSwitcher.interval;
    }
}
