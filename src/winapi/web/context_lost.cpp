// A WebGL context that the browser takes away (the GPU reset, a phone's page
// sent to the background) is the page's lost display: the show ends as the
// desktop's does when its display goes, with one line on the error stream and
// exit code 1. The loss arrives as an event while the browser has its turn;
// the next PeekMessageA or SwapBuffers ends the show. Taking the event (its
// default prevented) lets the browser give the context back later, which the
// page (page/show_page.js) answers by starting again.
#include "layer.h"
#include "program_name.h"

#include <emscripten/html5.h>

#include <cstring>

#include <unistd.h>

namespace {

const int kContextLostExitCode = 1;
const char kContextLostLine[] = TEMBROLIS_PROGRAM_NAME ": the WebGL context was lost\n";

EM_BOOL NoteContextLost(int, const void*, void*) {
    layer.contextLost = true;
    return EM_TRUE; // the default prevented: the context may come back
}

} // namespace

void LayerWatchContext() {
    emscripten_set_webglcontextlost_callback(kLayerCanvas, nullptr, EM_FALSE, NoteContextLost);
}

void LayerCheckContext() {
    if (!layer.contextLost) {
        return;
    }
    if (write(STDERR_FILENO, kContextLostLine, std::strlen(kContextLostLine)) < 0) {
        // nowhere left to say it
    }
    _exit(kContextLostExitCode);
}
