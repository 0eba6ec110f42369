// Translation of the page's keyboard events into the virtual-key codes of
// WM_KEYDOWN/WM_KEYUP, the same codes the desktop layers give.
#pragma once

// The virtual-key code (1..254) of a key, from a KeyboardEvent's `key` (the
// layout's meaning of the key) and `code` (its place on the keyboard); 0 for a
// key that produces no message. The keypad is known by its place, so that it
// gives its own codes whether Num Lock is on or off.
int VirtualKeyOf(const char* key, const char* code);

// Whether the browser's own handling of the key is to be withheld while the
// canvas has the focus: the show's keys and the keys that scroll the page.
bool KeyKeptFromBrowser(int virtualKey);
