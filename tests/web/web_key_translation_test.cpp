// The web layer's key translation (src/winapi/web/keys.cpp): each key as the
// browser reports it (KeyboardEvent key and code) must give the code that the
// SDL layer gives for the same key on Linux, read from the SDL layer's own
// table; and the browser's ways that SDL does not share (the keypad's meaning
// with Num Lock off, shifted symbols, keys of other layouts) by themselves.
#include "sdl/keys.h"
#include "web/keys.h"

#include "win_api.h"

#include <gtest/gtest.h>

namespace {

struct SameKey {
    const char* key; // KeyboardEvent.key on a US layout
    const char* code;
    SDL_Keycode keycode; // the same key as SDL reports it
    SDL_Scancode scancode;
};

const SameKey kSameKeys[] = {
    {"Escape", "Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {" ", "Space", SDLK_SPACE, SDL_SCANCODE_SPACE},
    {"ArrowLeft", "ArrowLeft", SDLK_LEFT, SDL_SCANCODE_LEFT},
    {"ArrowUp", "ArrowUp", SDLK_UP, SDL_SCANCODE_UP},
    {"ArrowRight", "ArrowRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT},
    {"ArrowDown", "ArrowDown", SDLK_DOWN, SDL_SCANCODE_DOWN},
    {"+", "NumpadAdd", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS},
    {"-", "NumpadSubtract", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS},
    {"*", "NumpadMultiply", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {"/", "NumpadDivide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {".", "NumpadDecimal", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD},
    {"Enter", "NumpadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
    {"0", "Numpad0", SDLK_KP_0, SDL_SCANCODE_KP_0},
    {"9", "Numpad9", SDLK_KP_9, SDL_SCANCODE_KP_9},
    {"=", "Equal", SDLK_EQUALS, SDL_SCANCODE_EQUALS},
    {"-", "Minus", SDLK_MINUS, SDL_SCANCODE_MINUS},
    {"a", "KeyA", SDLK_a, SDL_SCANCODE_A},
    {"z", "KeyZ", SDLK_z, SDL_SCANCODE_Z},
    {"0", "Digit0", SDLK_0, SDL_SCANCODE_0},
    {"9", "Digit9", SDLK_9, SDL_SCANCODE_9},
    {"F1", "F1", SDLK_F1, SDL_SCANCODE_F1},
    {"F10", "F10", SDLK_F10, SDL_SCANCODE_F10},
    {"F12", "F12", SDLK_F12, SDL_SCANCODE_F12},
    {"F13", "F13", SDLK_F13, SDL_SCANCODE_F13},
    {"F24", "F24", SDLK_F24, SDL_SCANCODE_F24},
    {"Backspace", "Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
    {"Tab", "Tab", SDLK_TAB, SDL_SCANCODE_TAB},
    {"Enter", "Enter", SDLK_RETURN, SDL_SCANCODE_RETURN},
    {"PageUp", "PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP},
    {"PageDown", "PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
    {"Home", "Home", SDLK_HOME, SDL_SCANCODE_HOME},
    {"End", "End", SDLK_END, SDL_SCANCODE_END},
    {"Insert", "Insert", SDLK_INSERT, SDL_SCANCODE_INSERT},
    {"Delete", "Delete", SDLK_DELETE, SDL_SCANCODE_DELETE},
    {"Pause", "Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE},
    {"PrintScreen", "PrintScreen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN},
    {"CapsLock", "CapsLock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK},
    {"NumLock", "NumLock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", "ScrollLock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK},
    {"Shift", "ShiftLeft", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT},
    {"Shift", "ShiftRight", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {"Control", "ControlLeft", SDLK_LCTRL, SDL_SCANCODE_LCTRL},
    {"Control", "ControlRight", SDLK_RCTRL, SDL_SCANCODE_RCTRL},
    {"Alt", "AltLeft", SDLK_LALT, SDL_SCANCODE_LALT},
    {"AltGraph", "AltRight", SDLK_RALT, SDL_SCANCODE_RALT},
    {"Meta", "MetaLeft", SDLK_LGUI, SDL_SCANCODE_LGUI},
    {"Meta", "MetaRight", SDLK_RGUI, SDL_SCANCODE_RGUI},
    {"ContextMenu", "ContextMenu", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION},
    {";", "Semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON},
    {",", "Comma", SDLK_COMMA, SDL_SCANCODE_COMMA},
    {".", "Period", SDLK_PERIOD, SDL_SCANCODE_PERIOD},
    {"/", "Slash", SDLK_SLASH, SDL_SCANCODE_SLASH},
    {"`", "Backquote", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE},
    {"[", "BracketLeft", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET},
    {"\\", "Backslash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH},
    {"]", "BracketRight", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET},
    {"'", "Quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE},
};

TEST(WebKeys, GiveTheCodesTheLinuxLayerGivesForTheSameKeys) {
    for (const SameKey& same : kSameKeys) {
        const int onLinux = VirtualKeyOf(same.keycode, same.scancode);
        ASSERT_NE(onLinux, 0) << same.code;
        EXPECT_EQ(VirtualKeyOf(same.key, same.code), onLinux) << same.key << " at " << same.code;
    }
}

struct WebOnlyKey {
    const char* what;
    const char* key;
    const char* code;
    int expected;
};

TEST(WebKeys, KnowTheKeypadAndOtherLayoutsByPlace) {
    const WebOnlyKey keys[] = {
        // With Num Lock off the keypad means arrows; it is still the keypad.
        {"keypad 8, Num Lock off", "ArrowUp", "Numpad8", VK_NUMPAD0 + 8},
        {"keypad 0, Num Lock off", "Insert", "Numpad0", VK_NUMPAD0},
        {"keypad . , Num Lock off", "Delete", "NumpadDecimal", VK_DECIMAL},
        {"keypad , (Brazil)", ",", "NumpadComma", VK_SEPARATOR},
        // Shift changes the key's meaning, not its code.
        {"Shift+a", "A", "KeyA", 'A'},
        {"Shift+1", "!", "Digit1", '1'},
        {"Shift+= is main +", "+", "Equal", VK_OEM_PLUS},
        {"Shift+-", "_", "Minus", VK_OEM_MINUS},
        {"Shift+;", ":", "Semicolon", VK_OEM_1},
        // Another layout: the layout's letter first, the US place for the rest.
        {"AZERTY a at Q", "a", "KeyQ", 'A'},
        {"AZERTY q at A", "q", "KeyA", 'Q'},
        {"AZERTY e-acute at 2", "\xc3\xa9", "Digit2", '2'},
        {"German sharp s at -", "\xc3\x9f", "Minus", VK_OEM_MINUS},
        {"ISO key next to left Shift", "<", "IntlBackslash", VK_OEM_102},
        // No message.
        {"unidentified", "Unidentified", "", 0},
        {"a dead key of no known place", "Dead", "Lang1", 0},
        {"F25 is beyond the codes", "F25", "F25", 0},
    };
    for (const WebOnlyKey& key : keys) {
        EXPECT_EQ(VirtualKeyOf(key.key, key.code), key.expected) << key.what;
    }
}

TEST(WebKeys, KeepOnlyTheShowsAndTheScrollingKeysFromTheBrowser) {
    for (int code : {VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME,
                     VK_END, VK_ADD, VK_SUBTRACT, VK_ESCAPE}) {
        EXPECT_TRUE(KeyKeptFromBrowser(code)) << code;
    }
    // Reloading, leaving the page, the browser's own shortcuts stay the browser's.
    for (int code : {VK_F1 + 4, VK_F1 + 10, VK_F1 + 11, VK_TAB, int('R'), VK_CONTROL, VK_MENU}) {
        EXPECT_FALSE(KeyKeptFromBrowser(code)) << code;
    }
}

} // namespace
