// A virtual game controller of SDL's for the tests that press buttons,
// move sticks and pull triggers without a real one. SDL's joystick
// subsystem must be up (SDL_INIT_GAMECONTROLLER). Main thread of a test.
#pragma once
#include <SDL.h>

// A virtual controller of SDL's: attached on creation, detached at the end.
struct VirtualPad {
  int index = -1;
  SDL_GameController *pad = nullptr;
  VirtualPad(Uint16 vendor, Uint16 product, const char *name) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Every button and axis named, so that SDL maps each one, the D-pad's
    // four buttons too (without masks it expects the D-pad on a hat).
    d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    d.vendor_id = vendor;
    d.product_id = product;
    d.name = name;
    index = SDL_JoystickAttachVirtualEx(&d);
    if (index >= 0) pad = SDL_GameControllerOpen(index);
  }
  ~VirtualPad() {
    if (pad) {
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      SDL_GameControllerClose(pad);
      for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }
  void button(int b, bool down) {
    SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(pad), b, down);
    SDL_GameControllerUpdate();
  }
  // Sets a stick's axis (or any axis) to the joystick's raw value.
  void axis(int axis, int raw) {
    SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(pad), axis, (Sint16)raw);
    SDL_GameControllerUpdate();
  }
  // Sets a trigger so that SDL's controller reads exactly value (0..32767):
  // the mapping stretches the joystick's -32768..32767 onto it, rounding, so
  // the raw values around 2 * value - 32768 are tried.
  void trigger(int axis, int value) {
    for (int raw = 2 * value - 32771; raw <= 2 * value - 32765; raw++) {
      SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(pad), axis, (Sint16)SDL_clamp(raw, -32768, 32767));
      SDL_GameControllerUpdate();
      if (SDL_GameControllerGetAxis(pad, (SDL_GameControllerAxis)axis) == value) return;
    }
  }
};
