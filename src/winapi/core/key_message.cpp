// The key message and its flags, for every layer alike.
#include "key_message.h"

// Works out a key's message from its arguments alone, remembering nothing between calls, so the
// caller must tell a repeat from a first press.
KeyMessage KeyMessageOf(int virtualKey, bool down, bool altHeld, bool repeat) {
    const bool system = altHeld || virtualKey == VK_MENU || virtualKey == VK_F10;
    const WORD repeatCount = 1;
    WORD keyFlags = 0;
    if (altHeld) {
        keyFlags |= KF_ALTDOWN;
    }
    if (!down || repeat) {
        keyFlags |= KF_REPEAT;
    }
    if (!down) {
        keyFlags |= KF_UP;
    }
    KeyMessage key = {};
    key.message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    key.wParam = static_cast<WPARAM>(virtualKey);
    // Releasing a key under Alt gives keyFlags 0xE000, so the low 32 bits here are 0xE0000001.
    key.lParam = MAKELPARAM(repeatCount, keyFlags);
    return key;
}
