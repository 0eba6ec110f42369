// The SDL layer's key translation, as one table of keys and the codes that
// WM_KEYDOWN must carry for them.
#include "keys.h"

#include "win_api.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* name;
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    int expected;
};

const KeyCase kKeys[] = {
    // The keys the show reacts to, and the main keyboard's look-alikes that
    // must not be taken for the keypad's.
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, 38},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
    {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 107},
    {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 109},
    {"main = (US +)", SDLK_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {"main + (other layouts)", SDLK_PLUS, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_PLUS},
    {"main -", SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    // Ranges: both ends.
    {"a", SDLK_a, SDL_SCANCODE_A, 'A'},
    {"z", SDLK_z, SDL_SCANCODE_Z, 'Z'},
    {"0", SDLK_0, SDL_SCANCODE_0, '0'},
    {"9", SDLK_9, SDL_SCANCODE_9, '9'},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, VK_F1},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, 0x7B},
    {"F13", SDLK_F13, SDL_SCANCODE_F13, 0x7C},
    {"F24", SDLK_F24, SDL_SCANCODE_F24, 0x87},
    {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
    {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {"keypad .", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
    // Editing keys and modifiers, left and right alike.
    {"Return", SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
    {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {"left Ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
    {"right Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
    {"left Alt", SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
    {"right Alt", SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
    {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
    {"End", SDLK_END, SDL_SCANCODE_END, VK_END},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, VK_INSERT},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
    {"'", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {"/", SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2},
    // A letter of another layout keeps the code of the key's place; a key we
    // have no code for gives none.
    {"German sharp s", 0xDF, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {"Cyrillic letter on the A key", 0x444, SDL_SCANCODE_A, 'A'},
    {"unknown", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 0},
    {"nothing", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
};

TEST(KeyTranslation, EveryKeyGetsItsVirtualKeyCode) {
    for (const KeyCase& key : kKeys) {
        EXPECT_EQ(VirtualKeyOf(key.keycode, key.scancode), key.expected) << key.name;
    }
}

} // namespace
