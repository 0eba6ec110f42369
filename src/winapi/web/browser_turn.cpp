// Handing the browser its turn (see browser_turn.h). After each display frame
// the page may hold the show (page/show_page.js: the test hook that stops it
// at a given frame), so the wait goes through the page.
#include "browser_turn.h"

#include <emscripten.h>

namespace {

// Longer than this without a turn and the page would stutter or freeze.
const double kLongestWithoutTurnMs = 50.0;

struct BrowserTurn {
    double lastTurnMs; // when the browser last had its turn (performance.now())
};

BrowserTurn browserTurn = {0.0};

EM_ASYNC_JS(void, AwaitAnimationFrame, (), {
    await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
    if (Module.page && Module.page.frameShown) {
        await Module.page.frameShown();
    }
});

} // namespace

void WaitForDisplayFrame() {
    AwaitAnimationFrame();
    browserTurn.lastTurnMs = emscripten_get_now();
}

void GiveTurnWhenDue() {
    const double now = emscripten_get_now();
    if (now - browserTurn.lastTurnMs < kLongestWithoutTurnMs) {
        return;
    }
    emscripten_sleep(0);
    browserTurn.lastTurnMs = emscripten_get_now();
}
