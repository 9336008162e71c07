// lnch_keys: the launcher's glue between a captured key or button and the
// bindings of the shared controls module. Main thread.
#pragma once
#include <SDL.h>

// A key pressed while key slot (0/1) of action was captured: 0 for Escape
// (nothing changes), else the binding is set under the swap rule and 1.
int keys_take_key(int action, int slot, SDL_Scancode scancode, Uint16 mod);
// A controller button (or trigger pseudo-button) for action's controller
// cell: set under the swap rule; 1.
int keys_take_pad(int action, int button);
// 100/101 for the left/right trigger axis above 12000, else -1.
int keys_trigger(int axis, int value);
// controls_save's result.
int keys_save(void);
