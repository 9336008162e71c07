// lnch_keys: turns what the player pressed while a binding cell was captured
// into a binding, and saves. The rules of ownership (the swap) live in the
// shared controls module; this file only decides what a press means.
#include "lnch_keys.h"

#include "controls.h"

// ------------------------------------------------------------ [constants] --

// Ctrl, Shift and Alt, left and right: pressed alone they are the key.
static constexpr SDL_Scancode MODIFIER_KEYS[] = {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LALT,
                                                 SDL_SCANCODE_RCTRL, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RALT};

// -------------------------------------------------------------- [helpers] --

static bool is_modifier_key(SDL_Scancode scancode) {
  for (SDL_Scancode m : MODIFIER_KEYS)
    if (m == scancode) return true;
  return false;
}

// --------------------------------------------------------------- [public] --

int keys_take_key(int action, int slot, SDL_Scancode scancode, Uint16 mod) {
  if (scancode == SDL_SCANCODE_ESCAPE) return 0;
  if (action < 0 || action >= CTL_COUNT || slot < 0 || slot > 1) return 0;
  int binding = (int)scancode;
  // DS buttons are held together with anything, so they never carry
  // modifiers; hotkeys may be combinations.
  if (!is_modifier_key(scancode) && action >= CTL_DS_BUTTONS) {
    if (mod & KMOD_CTRL) binding |= CTL_MOD_CTRL;
    if (mod & KMOD_ALT) binding |= CTL_MOD_ALT;
    if (mod & KMOD_SHIFT) binding |= CTL_MOD_SHIFT;
  }
  controls_set_key(action, slot, binding);
  return 1;
}

int keys_take_pad(int action, int button) {
  if (action < 0 || action >= CTL_COUNT) return 0;
  controls_set_pad(action, button);
  return 1;
}

int keys_trigger(int axis, int value) {
  if (value <= CTL_TRIGGER_DOWN) return -1;
  if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) return CTL_PAD_LEFT_TRIGGER;
  if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return CTL_PAD_RIGHT_TRIGGER;
  return -1;
}

int keys_save(void) { return controls_save(); }
