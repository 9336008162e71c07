// controls: the game's 29 actions with two keys and one controller button
// each, their names in controls.ini, and the queries the game runs on them.
// Shared by the game and the launcher; the thread that handles input only.
#pragma once
#include <SDL.h>
#include <stddef.h>

constexpr int CTL_COUNT = 29;       // game actions
constexpr int CTL_DS_BUTTONS = 12;  // the first rows are DS buttons
constexpr int CTL_MOD_CTRL = 0x10000;
constexpr int CTL_MOD_ALT = 0x20000;
constexpr int CTL_MOD_SHIFT = 0x40000;
constexpr int CTL_PAD_LEFT_TRIGGER = 100;
constexpr int CTL_PAD_RIGHT_TRIGGER = 101;
constexpr int CTL_TRIGGER_DOWN = 12000;  // a trigger axis above this is pressed
constexpr int PAD_COUNT = 23;

enum { PAD_STYLE_GENERIC = 0, PAD_STYLE_PLAYSTATION = 1, PAD_STYLE_XBOX = 2, PAD_STYLE_NINTENDO = 3 };

struct CtlAction {
  const char *name;   // in controls.ini
  const char *label;  // English; shown through ui_tr
  int ds_bit;         // DS button bit, -1 for hotkeys
};
extern const CtlAction g_ctl[CTL_COUNT];

struct PadButton {
  int number;  // SDL controller button, or 100/101 for the triggers
  const char *name;
  const char *generic;
  const char *family[3];  // PlayStation, Xbox, Nintendo; null: the generic one
};
extern const PadButton PADS[PAD_COUNT];

extern int g_ctl_key[CTL_COUNT][2];  // scancode | modifier bits; 0 none
extern int g_ctl_pad[CTL_COUNT];     // controller button; -1 none
extern int g_ctl_pad_style;          // PAD_STYLE_*
extern char g_ctl_pad_label[96];     // the open controller's name, or empty

// Every binding to its default.
void controls_defaults(void);
// Config form of a key binding ("-" for 0, "Ctrl+Alt+Shift+" prefixes and
// SDL's scancode name or "?"). Returns snprintf's result.
int controls_key_name(int binding, char *buf, size_t size);
// Display form: as above but the key as the current keyboard layout labels it.
int controls_key_label(int binding, char *buf, size_t size);
// Inverse of controls_key_name; 0 for "none", empty or unknown names.
int parse_key(const char *text);
// Label of a controller binding for the current family; "-" when unknown.
int controls_pad_name(int button, char *buf, size_t size);
// Records the family and name of an open controller; null clears both.
void controls_pad_detect(SDL_GameController *controller);

// Defaults, then controls.ini from the current folder where it opens.
void controls_load(void);
// Writes controls.ini (through a complete temporary file). 1 done, or
// LMRK_NO_SETTINGS set; 0 when it could not be written (old file intact).
int controls_save(void);

// Setters under the swap rule: a binding another slot holds moves there.
void controls_set_key(int action, int slot, int binding);
void controls_set_pad(int action, int button);

// Queries for the game.
int controls_key_owner(int binding, int *slot_out);
int controls_pad_owner(int button);
int controls_key_action(SDL_Scancode scancode, Uint16 mod);
int controls_key_held(int action, const Uint8 *keystate);
int controls_pad_down(SDL_GameController *controller, int button);
int controls_pad_held(int action, SDL_GameController *controller);
unsigned controls_ds_keys(const Uint8 *keystate);
unsigned controls_ds_pad(SDL_GameController *controller);
