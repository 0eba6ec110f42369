// The Screen Wake Lock (see wake_lock.h). A browser without one, or one that
// refuses it, leaves the screen to its own settings; nothing is reported.
#include "wake_lock.h"

#include "layer_steps.h"

#include <emscripten.h>

EM_JS(void, KeepScreenAwake_js, (int awake), {
    var state = Module.wakeLockState || (Module.wakeLockState = {wanted : false, lock : null});
    state.wanted = awake != 0;
    if (!navigator.wakeLock) {
        return;
    }
    function take() {
        if (!state.wanted || state.lock || document.visibilityState != "visible") {
            return;
        }
        navigator.wakeLock.request("screen")
            .then(function(lock) {
                if (!state.wanted) {
                    lock.release();
                    return;
                }
                state.lock = lock;
                lock.addEventListener(
                    "release", function() { state.lock = null; });
            })
            .catch(function(){});
    }
    if (!state.listening) {
        state.listening = true;
        document.addEventListener("visibilitychange", take);
    }
    if (state.wanted) {
        take();
    } else if (state.lock) {
        state.lock.release();
        state.lock = null;
    }
});

void KeepScreenAwake(bool awake) {
    KeepScreenAwake_js(awake ? 1 : 0);
}

// A window that refused the screen saver keeps the screen awake for as long
// as it lives (DestroyWindow lets it sleep again); one that allowed it leaves
// the screen to the browser.
void LayerAllowScreenSaver(bool allowed) {
    if (!allowed) {
        KeepScreenAwake(true);
    }
}
