// System metrics: the "screen" a page can cover is the browser window's inner
// size (the page's viewport), in CSS pixels.
#include "layer.h"

#include <emscripten.h>

namespace {

EM_JS(int, ViewportSize, (int height), { return height ? window.innerHeight : window.innerWidth; });

} // namespace

int GetSystemMetrics(int index) {
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) {
        return 0;
    }
    return ViewportSize(index == SM_CYSCREEN ? 1 : 0);
}
