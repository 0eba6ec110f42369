// Message boxes: a modal dialog in the page (page/show_page.js draws it) with
// the caption, the text and the buttons of the type. The program waits in
// MessageBoxA, the browser running meanwhile, until a button is pressed.
#include "layer.h"

#include <emscripten.h>

namespace {

// The bits of a box's type that choose its buttons.
const UINT kButtonsOfType = 0x0000000F;
// Which buttons the page offers.
const int kButtonsOk = 0;
const int kButtonsYesNo = 1;

} // namespace

// The button pressed (IDOK, IDYES, IDNO), or 0 when the page cannot show a
// box (page_waits.js).
extern "C" int tembrolis_ask_page(const char* text, const char* caption, int buttons);

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    const int buttons = (type & kButtonsOfType) == MB_YESNO ? kButtonsYesNo : kButtonsOk;
    const int pressed =
        tembrolis_ask_page(text != nullptr ? text : "", caption != nullptr ? caption : "", buttons);
    if (layer.focused) {
        emscripten_run_script("Module.canvas.focus({preventScroll: true})");
    }
    return pressed;
}
