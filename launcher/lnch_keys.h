// lnch_keys: the launcher's glue between a captured key or controller button
// and the bindings of the shared controls module. Main thread only.
#pragma once
#include <SDL.h>

// A key pressed (not a repeat) while key slot 0/1 of action was captured;
// mod is the event's modifier state. Escape: 0, nothing changes. A Ctrl,
// Shift or Alt key alone becomes the binding itself; any other key is bound
// with the held Ctrl/Alt/Shift for a hotkey (actions 12..28) and bare for a
// DS button. The binding is set under the swap rule and the result is 1
// (the caller then saves). 0 also for an action or slot out of range.
int keys_take_key(int action, int slot, SDL_Scancode scancode, Uint16 mod);

// A controller button (or trigger pseudo-button 100/101) for action's
// controller cell: set under the swap rule; 1 (0 for an action out of range).
int keys_take_pad(int action, int button);

// A controller axis event as a trigger pseudo-button: 100 for the left
// trigger axis (4), 101 for the right (5) when value is above 12000; -1 for
// any other axis or a smaller value.
int keys_trigger(int axis, int value);

// controls_save's result: 1 saved (or saving is off), 0 not written (the
// file is as it was; the caller reloads it).
int keys_save(void);
