// Handing the browser its turn (see browser_turn.h). After each display frame
// the page may hold the show (page/show_page.js: the test hook that stops it
// at a given frame), so the wait goes through the page (page_waits.js).
#include "browser_turn.h"

#include <emscripten.h>

extern "C" void tembrolis_await_display_frame();

namespace {

// Longer than this without a turn and the page would stutter or freeze.
const double kLongestWithoutTurnMs = 50.0;

struct BrowserTurn {
    double lastTurnMs; // when the browser last had its turn (performance.now())
};

// The runtime starts the program from a task of its own, the browser's turn
// just over: counted from then, not from the page's load, no turn is due
// before the first frame, which would hold it back by a task and a page frame.
BrowserTurn browserTurn = {emscripten_get_now()};

} // namespace

void WaitForDisplayFrame() {
    tembrolis_await_display_frame();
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
