// Modal message boxes, drawn by SDL: the text and caption as given, the
// buttons and icon kind from the flags. Return answers with the first button;
// Escape closes a box with only OK and does nothing to a Yes/No question, as
// on Windows. Where no box can be shown at all (no display) the message goes
// to stderr as one line instead.
#include "layer.h"

#include <cstdio>

namespace {

const UINT kButtonsMask = 0x0000000F;
const UINT kIconMask = 0x000000F0;

Uint32 IconFlags(UINT type) {
    switch (type & kIconMask) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default: // information, question and none
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    static const SDL_MessageBoxButtonData okButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
         "OK"},
    };
    static const SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {0, IDNO, "No"},
    };
    const bool yesNo = (type & kButtonsMask) == MB_YESNO;
    HWND__* parent = LayerLiveWindow(owner);

    SDL_MessageBoxData box = {};
    box.flags = IconFlags(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = parent ? parent->sdlWindow : nullptr;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    box.numbuttons = yesNo ? 2 : 1;
    box.buttons = yesNo ? yesNoButtons : okButtons;

    int pressed = -1;
    LayerBeginBoxWait();
    const int shown = SDL_ShowMessageBox(&box, &pressed);
    LayerEndBoxWait();
    if (shown != 0) {
        LayerCheckDisplay(); // a box that failed because the display went away
        std::fprintf(stderr, "%s: %s\n", box.title, box.message);
        return 0;
    }
    // A box closed by the window manager (SDL cannot forbid that) answers No,
    // or OK.
    if (pressed < 0) {
        pressed = yesNo ? IDNO : IDOK;
    }
    return pressed;
}
