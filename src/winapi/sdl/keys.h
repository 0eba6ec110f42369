// Translation of SDL's keys into the virtual-key codes of WM_KEYDOWN/WM_KEYUP.
#pragma once

#include <SDL_keyboard.h>

// The virtual-key code (1..254) of a key, from its layout-dependent keycode and,
// where that is not one we know, its physical scancode; 0 for a key that
// produces no message.
int VirtualKeyOf(SDL_Keycode keycode, SDL_Scancode scancode);
