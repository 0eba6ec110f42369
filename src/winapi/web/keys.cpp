// KeyboardEvent key/code to virtual-key code, after the SDL layer's table
// (src/winapi/sdl/keys.cpp): the keypad has its own codes (VK_ADD,
// VK_SUBTRACT, ...), distinct from the main keyboard's + and -, which are
// VK_OEM_PLUS and VK_OEM_MINUS; left and right modifiers both give the generic
// VK_SHIFT, VK_CONTROL and VK_MENU. A key whose meaning in the layout is a
// character we have no code for (another layout's letters, or a shifted
// symbol) keeps the code of the key at its place on a US keyboard.
#include "keys.h"

#include "win_api.h"

#include <cstring>

namespace {

struct KeyName {
    const char* name;
    int virtualKey;
};

// The keypad, by place: its keys mean arrows and such while Num Lock is off.
const KeyName kKeypadByCode[] = {
    {"Numpad0", VK_NUMPAD0 + 0},   {"Numpad1", VK_NUMPAD0 + 1},     {"Numpad2", VK_NUMPAD0 + 2},
    {"Numpad3", VK_NUMPAD0 + 3},   {"Numpad4", VK_NUMPAD0 + 4},     {"Numpad5", VK_NUMPAD0 + 5},
    {"Numpad6", VK_NUMPAD0 + 6},   {"Numpad7", VK_NUMPAD0 + 7},     {"Numpad8", VK_NUMPAD0 + 8},
    {"Numpad9", VK_NUMPAD0 + 9},   {"NumpadMultiply", VK_MULTIPLY}, {"NumpadAdd", VK_ADD},
    {"NumpadComma", VK_SEPARATOR}, {"NumpadSubtract", VK_SUBTRACT}, {"NumpadDecimal", VK_DECIMAL},
    {"NumpadDivide", VK_DIVIDE},   {"NumpadEnter", VK_RETURN},
};

const KeyName kByKey[] = {
    {"Backspace", VK_BACK},   {"Tab", VK_TAB},
    {"Enter", VK_RETURN},     {"Escape", VK_ESCAPE},
    {" ", VK_SPACE},          {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},    {"End", VK_END},
    {"Home", VK_HOME},        {"ArrowLeft", VK_LEFT},
    {"ArrowUp", VK_UP},       {"ArrowRight", VK_RIGHT},
    {"ArrowDown", VK_DOWN},   {"PrintScreen", VK_SNAPSHOT},
    {"Insert", VK_INSERT},    {"Delete", VK_DELETE},
    {"Pause", VK_PAUSE},      {"CapsLock", VK_CAPITAL},
    {"NumLock", VK_NUMLOCK},  {"ScrollLock", VK_SCROLL},
    {"Shift", VK_SHIFT},      {"Control", VK_CONTROL},
    {"Alt", VK_MENU},         {"AltGraph", VK_MENU},
    {"ContextMenu", VK_APPS}, {";", VK_OEM_1},
    {"=", VK_OEM_PLUS},       {"+", VK_OEM_PLUS},
    {",", VK_OEM_COMMA},      {"-", VK_OEM_MINUS},
    {".", VK_OEM_PERIOD},     {"/", VK_OEM_2},
    {"`", VK_OEM_3},          {"[", VK_OEM_4},
    {"\\", VK_OEM_5},         {"]", VK_OEM_6},
    {"'", VK_OEM_7},
};

// The Windows keys are told apart by place; the key calls both "Meta".
const KeyName kByCode[] = {
    {"MetaLeft", VK_LWIN},         {"MetaRight", VK_RWIN},     {"OSLeft", VK_LWIN},
    {"OSRight", VK_RWIN},          {"Minus", VK_OEM_MINUS},    {"Equal", VK_OEM_PLUS},
    {"BracketLeft", VK_OEM_4},     {"BracketRight", VK_OEM_6}, {"Backslash", VK_OEM_5},
    {"Semicolon", VK_OEM_1},       {"Quote", VK_OEM_7},        {"Backquote", VK_OEM_3},
    {"Comma", VK_OEM_COMMA},       {"Period", VK_OEM_PERIOD},  {"Slash", VK_OEM_2},
    {"IntlBackslash", VK_OEM_102}, // next to left Shift on ISO keyboards
};

template <int count> int Lookup(const KeyName (&table)[count], const char* name) {
    for (const KeyName& entry : table) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.virtualKey;
        }
    }
    return 0;
}

// "F1" to "F24": 1 to 24, else 0.
int FunctionKeyNumber(const char* key) {
    if (key[0] != 'F' || key[1] < '1' || key[1] > '9') {
        return 0;
    }
    int number = key[1] - '0';
    if (key[2] != '\0') {
        if (key[2] < '0' || key[2] > '9' || key[3] != '\0') {
            return 0;
        }
        number = number * 10 + (key[2] - '0');
    }
    return number <= 24 ? number : 0;
}

// The code's letter or digit ("KeyQ", "Digit7"), else 0.
int LetterOrDigitByCode(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
        return code[3];
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' &&
        code[6] == '\0') {
        return code[5];
    }
    return 0;
}

} // namespace

int VirtualKeyOf(const char* key, const char* code) {
    if (key == nullptr || code == nullptr) {
        return 0;
    }
    if (const int keypad = Lookup(kKeypadByCode, code)) {
        return keypad;
    }
    const bool oneCharacter = key[0] != '\0' && key[1] == '\0';
    if (oneCharacter && key[0] >= 'a' && key[0] <= 'z') {
        return 'A' + (key[0] - 'a');
    }
    if (oneCharacter && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
        return key[0];
    }
    const int function = FunctionKeyNumber(key);
    if (function != 0) {
        return function <= 12 ? VK_F1 + (function - 1) : VK_F13 + (function - 13);
    }
    if (const int byCode = Lookup(kByCode, code); byCode == VK_LWIN || byCode == VK_RWIN) {
        return byCode;
    }
    if (const int byKey = Lookup(kByKey, key)) {
        return byKey;
    }
    if (const int letterOrDigit = LetterOrDigitByCode(code)) {
        return letterOrDigit;
    }
    return Lookup(kByCode, code);
}

bool KeyKeptFromBrowser(int virtualKey) {
    switch (virtualKey) {
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_ESCAPE:
        return true;
    default:
        return false;
    }
}
