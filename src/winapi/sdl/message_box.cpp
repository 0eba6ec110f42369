// Modal message boxes, drawn by SDL: the text and caption as given, the
// buttons and icon kind from the flags. Where no box can be shown at all (no
// display) the message goes to stderr as one line instead.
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
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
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
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        std::fprintf(stderr, "%s: %s\n", box.title, box.message);
        return 0;
    }
    // A box closed by the window manager answers like Escape.
    if (pressed < 0) {
        pressed = yesNo ? IDNO : IDOK;
    }
    return pressed;
}
