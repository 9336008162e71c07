// controls: the game's 29 actions with two keys and one controller button
// each, their names in controls.ini, and the queries the game runs on them.
// Shared by the game and the launcher. Everything here runs on the thread
// that handles input (the launcher's main thread); nothing is locked.
#pragma once
#include <SDL.h>
#include <stddef.h>

constexpr int CTL_COUNT = 29;       // game actions
constexpr int CTL_DS_BUTTONS = 12;  // the first rows are DS buttons
constexpr int CTL_MOD_CTRL = 0x10000;
constexpr int CTL_MOD_ALT = 0x20000;
constexpr int CTL_MOD_SHIFT = 0x40000;
constexpr int CTL_MODS = CTL_MOD_CTRL | CTL_MOD_ALT | CTL_MOD_SHIFT;
constexpr int CTL_SCANCODE = 0xFFFF;  // bits of a key binding that hold the scancode
constexpr int CTL_PAD_LEFT_TRIGGER = 100;
constexpr int CTL_PAD_RIGHT_TRIGGER = 101;
constexpr int CTL_TRIGGER_DOWN = 12000;  // a trigger axis above this is pressed
constexpr int PAD_COUNT = 23;

enum { PAD_STYLE_GENERIC = 0, PAD_STYLE_PLAYSTATION = 1, PAD_STYLE_XBOX = 2, PAD_STYLE_NINTENDO = 3 };

struct CtlAction {
  const char *name;   // in controls.ini
  const char *label;  // English; shown through ui_tr
  int ds_bit;         // DS button bit, -1 for hotkeys
  int key, key2;      // default key bindings (0 none)
  int pad;            // default controller binding (-1 none)
};
// The actions in their fixed order; an action is its index everywhere.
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

// Every binding to its default: keys not listed 0, buttons not listed -1.
void controls_defaults(void);

// Config form of a key binding into buf (cut to size): "-" for 0, else the
// "Ctrl+", "Alt+", "Shift+" prefixes of its bits and SDL's scancode name, or
// "?" when SDL has none. Returns snprintf's result.
int controls_key_name(int binding, char *buf, size_t size);

// Display form: "-" for 0, else the same prefixes and the key as the current
// keyboard layout labels it (the scancode name for keys without a
// character). Returns snprintf's result.
int controls_key_label(int binding, char *buf, size_t size);

// Inverse of controls_key_name: leading spaces skipped, case-exact prefixes,
// the key name looked up by SDL (any case). 0 for null, empty text, "none"
// and names SDL does not know. Exposed for the fuzz harness; the file
// reader is its only caller in the program.
int parse_key(const char *text);

// Label of a controller binding for the current family (the generic label
// when the family has none); "-" for -1 and any number not in PADS.
// Returns snprintf's result.
int controls_pad_name(int button, char *buf, size_t size);

// Records the family and name of an open controller ("Controller" when SDL
// has no name); null sets the family generic and the name empty.
void controls_pad_detect(SDL_GameController *controller);

// The defaults, then every usable line of controls.ini in the current
// folder. Never fails: a missing file, anything but a regular file, bad
// lines and lines over 299 bytes leave the defaults.
void controls_load(void);

// The line of controls.ini for action (without the line feed) into buf:
// "name = key | second key | button", "none" for what is unbound. Returns
// snprintf's result; an action out of range writes "".
int controls_line(int action, char *buf, size_t size);

// Writes every binding to controls.ini: a complete temporary file of its own
// is renamed over it (files.h), so a failure leaves the old file as it was. 1 done, or
// LMRK_NO_SETTINGS is set (nothing written); 0 when it could not be written.
int controls_save(void);

// Gives binding (0 none) to key slot 0/1 of action. When another slot holds
// exactly that binding the two exchange: that slot gets the target's old
// binding. Out-of-range action or slot: nothing changes.
void controls_set_key(int action, int slot, int binding);

// Gives button (-1 none) to action's controller binding, exchanging with the
// action that held it. Out-of-range action: nothing changes.
void controls_set_pad(int action, int button);

// The first action (0..28, slot 0 before 1) holding binding exactly, its slot
// in *slot_out when not null; -1 when none or binding is 0.
int controls_key_owner(int binding, int *slot_out);

// The first action whose controller binding is button; -1 when none or -1.
int controls_pad_owner(int button);

// The hotkey (12..28) that a key press means, -1 when none. A binding with
// modifiers needs all of them (more may be held); one without needs neither
// Ctrl nor Alt held. The most modifiers win, then the earlier slot.
int controls_key_action(SDL_Scancode scancode, Uint16 mod);

// 1 when either key of action is down in keystate (SDL's keyboard state),
// with its modifiers held (from SDL's modifier state); Return without
// modifiers does not count while Alt is held. 0 otherwise.
int controls_key_held(int action, const Uint8 *keystate);

// 1 when controller binding button is pressed on controller now (triggers
// above 12000); 0 for -1, unknown numbers and a null controller.
int controls_pad_down(SDL_GameController *controller, int button);

// controls_pad_down for action's controller binding.
int controls_pad_held(int action, SDL_GameController *controller);

// Masks of the DS buttons held now (bit numbers of g_ctl[].ds_bit), from the
// keyboard and from a controller (0 when null).
unsigned controls_ds_keys(const Uint8 *keystate);
unsigned controls_ds_pad(SDL_GameController *controller);
