// controls: the game's actions and their bindings, shared by the game and
// the launcher. The tables are fixed; the bindings live in module globals
// that the launcher's key pages read directly. controls.ini is read whole and
// taken line by line, and written whole through a temporary file. Input
// thread only.
//
// Index: [names] key and button names for the file and for the screen, the
// controller's family; [file] controls.ini read and written; [setters] the
// swap rule; [queries] which action a key or button means, what is held.
#include "controls.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "files.h"

// ------------------------------------------------------------ [constants] --

static const char CONTROLS_PATH[] = "controls.ini";
// controls.ini is a few kilobytes; anything far larger is not ours.
static const size_t CONTROLS_MAX = 1 << 20;
// Lines of a real file are far shorter; a longer one is skipped whole, so
// that the tail of a long comment is never read as a binding.
static const size_t LINE_MAX_BYTES = 299;
static const char SEP[] = " | ";
static const int SCANCODE_RETURN = 40;

static const char *const HEADER[] = {
    "# Lumarka controls (Game > Controls on Windows). The game writes this file.",
    "# action = key | second key | controller button",
    "# Keys by name (X, Return, Left Shift, F9, -, Ctrl+R), or none.",
    "# Controller (by position): a (bottom) b (right) x (left) y (top) back guide start leftstick rightstick",
    "# leftshoulder rightshoulder lefttrigger righttrigger dpup dpdown dpleft dpright misc1 paddle1-4 touchpad, or none.",
};

// Bits of SDL's modifier state that count as Ctrl, Alt and Shift.
static const Uint16 MOD_KEYS[3] = {KMOD_CTRL, KMOD_ALT, KMOD_SHIFT};
static const int MOD_BITS[3] = {CTL_MOD_CTRL, CTL_MOD_ALT, CTL_MOD_SHIFT};
static const char *const MOD_PREFIX[3] = {"Ctrl+", "Alt+", "Shift+"};

const CtlAction g_ctl[CTL_COUNT] = {
    {"a", "DS: A", 0, SDL_SCANCODE_X, 0, SDL_CONTROLLER_BUTTON_B},
    {"b", "DS: B", 1, SDL_SCANCODE_Z, 0, SDL_CONTROLLER_BUTTON_A},
    {"x", "DS: X", 10, SDL_SCANCODE_S, 0, SDL_CONTROLLER_BUTTON_Y},
    {"y", "DS: Y", 11, SDL_SCANCODE_A, 0, SDL_CONTROLLER_BUTTON_X},
    {"l", "DS: L (turn the camera)", 9, SDL_SCANCODE_Q, 0, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"r", "DS: R (turn the camera)", 8, SDL_SCANCODE_W, 0, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"start", "DS: START", 3, SDL_SCANCODE_RETURN, 0, SDL_CONTROLLER_BUTTON_START},
    {"select", "DS: SELECT", 2, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_BACKSPACE, SDL_CONTROLLER_BUTTON_BACK},
    {"up", "DS: Up", 6, SDL_SCANCODE_UP, 0, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", "DS: Down", 7, SDL_SCANCODE_DOWN, 0, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", "DS: Left", 5, SDL_SCANCODE_LEFT, 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", "DS: Right", 4, SDL_SCANCODE_RIGHT, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"fast_forward", "Fast forward (hold)", -1, SDL_SCANCODE_TAB, 0, -1},
    {"pause", "Pause", -1, SDL_SCANCODE_P, SDL_SCANCODE_PAUSE, -1},
    {"fullscreen", "Fullscreen", -1, SDL_SCANCODE_F11, 0, -1},
    {"minimap", "Show / hide the map (top right)", -1, SDL_SCANCODE_M, 0, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {"window_size", "Window size", -1, SDL_SCANCODE_F3, 0, -1},
    {"resolution_3d", "3D resolution", -1, SDL_SCANCODE_F4, 0, -1},
    {"classic_enhanced", "Classic / Enhanced", -1, SDL_SCANCODE_F5, 0, -1},
    {"dslite_screen", "DS Lite screen", -1, SDL_SCANCODE_F6, 0, -1},
    {"dslite_console", "DS Lite console", -1, SDL_SCANCODE_F7, 0, -1},
    {"actual_size", "Actual size", -1, SDL_SCANCODE_F8, 0, -1},
    {"volume_down", "Volume down", -1, SDL_SCANCODE_MINUS, 0, -1},
    {"volume_up", "Volume up", -1, SDL_SCANCODE_EQUALS, 0, -1},
    {"reset", "Reset the game", -1, CTL_MOD_CTRL | SDL_SCANCODE_R, 0, -1},
    {"screenshot", "Screenshot", -1, SDL_SCANCODE_F12, 0, -1},
    {"bug_report", "Bug report", -1, SDL_SCANCODE_F10, 0, -1},
    {"menu", "Options menu (in the game; Esc too)", -1, 0, 0, SDL_CONTROLLER_BUTTON_GUIDE},
    {"journal", "Journal (quests, skills, vocations)", -1, SDL_SCANCODE_J, 0, SDL_CONTROLLER_BUTTON_LEFTSTICK},
};

const PadButton PADS[PAD_COUNT] = {
    {1, "b", "Right face button", {"Circle", "B", "A"}},
    {0, "a", "Bottom face button", {"Cross", "A", "B"}},
    {3, "y", "Top face button", {"Triangle", "Y", "X"}},
    {2, "x", "Left face button", {"Square", "X", "Y"}},
    {4, "back", "Back / Select", {"Create / Share", "View", "-"}},
    {5, "guide", "Home / Guide", {"PS button", "Xbox button", "Home"}},
    {6, "start", "Start", {"Options", "Menu", "+"}},
    {7, "leftstick", "Left stick click", {"L3", "Left stick click", "Left stick click"}},
    {8, "rightstick", "Right stick click", {"R3", "Right stick click", "Right stick click"}},
    {9, "leftshoulder", "Left shoulder", {"L1", "LB", "L"}},
    {10, "rightshoulder", "Right shoulder", {"R1", "RB", "R"}},
    {11, "dpup", "D-pad up", {}},
    {12, "dpdown", "D-pad down", {}},
    {13, "dpleft", "D-pad left", {}},
    {14, "dpright", "D-pad right", {}},
    {15, "misc1", "Share / Capture", {"Mute button", "Share", "Capture"}},
    {16, "paddle1", "Back paddle 1", {"Back button 1", nullptr, nullptr}},
    {17, "paddle2", "Back paddle 2", {"Back button 2", nullptr, nullptr}},
    {18, "paddle3", "Back paddle 3", {"Back button 3", nullptr, nullptr}},
    {19, "paddle4", "Back paddle 4", {"Back button 4", nullptr, nullptr}},
    {20, "touchpad", "Touchpad click", {"Touchpad click", nullptr, nullptr}},
    {CTL_PAD_LEFT_TRIGGER, "lefttrigger", "Left trigger", {"L2", "LT", "ZL"}},
    {CTL_PAD_RIGHT_TRIGGER, "righttrigger", "Right trigger", {"R2", "RT", "ZR"}},
};

// -------------------------------------------------------------- [globals] --

int g_ctl_key[CTL_COUNT][2];  // the two keys of each action
int g_ctl_pad[CTL_COUNT];     // the controller button of each action
int g_ctl_pad_style;          // family of the open controller
char g_ctl_pad_label[96];     // name of the open controller

// -------------------------------------------------------------- [helpers] --

// Closes a FILE when the scope ends.
static bool valid_action(int action) { return action >= 0 && action < CTL_COUNT; }

// The PADS row of a controller binding, or null.
static const PadButton *pad_row(int button) {
  for (const PadButton &p : PADS)
    if (p.number == button) return &p;
  return nullptr;
}

// The binding's modifier bits as "Ctrl+Alt+Shift+" (or part of it).
static void mod_prefix(int binding, char out[32]) {
  out[0] = 0;
  for (int i = 0; i < 3; i++)
    if (binding & MOD_BITS[i]) strcat(out, MOD_PREFIX[i]);
}

// SDL's name of the binding's scancode, or "?" when it has none.
static const char *scancode_name(int binding) {
  int sc = binding & CTL_SCANCODE;
  const char *name = sc < SDL_NUM_SCANCODES ? SDL_GetScancodeName((SDL_Scancode)sc) : nullptr;
  return (name && name[0]) ? name : "?";
}

// The modifier flags of SDL's modifier state as binding bits.
static int held_mods(Uint16 mod) {
  int bits = 0;
  for (int i = 0; i < 3; i++)
    if (mod & MOD_KEYS[i]) bits |= MOD_BITS[i];
  return bits;
}

static int mod_count(int binding) {
  int n = 0;
  for (int bit : MOD_BITS) n += (binding & bit) != 0;
  return n;
}

// Removes trailing spaces, tabs, carriage returns and line feeds in place.
static void trim(char *text) {
  size_t n = strlen(text);
  while (n > 0 && strchr(" \t\r\n", text[n - 1])) text[--n] = 0;
}

static const char *skip_spaces(const char *text) {
  while (*text == ' ') text++;
  return text;
}

// Applies one line of controls.ini (changed in place); unusable lines are
// left alone.
static void load_line(char *line) {
  if (line[0] == '#') return;
  char *eq = strchr(line, '=');
  if (!eq) return;
  *eq = 0;
  trim(line);
  const char *name = skip_spaces(line);
  int action = -1;
  for (int a = 0; a < CTL_COUNT && action < 0; a++)
    if (strcmp(name, g_ctl[a].name) == 0) action = a;
  if (action < 0) return;
  char *field[3];
  field[0] = eq + 1;
  for (int i = 1; i < 3; i++) {
    char *bar = strstr(field[i - 1], SEP);
    if (!bar) return;
    *bar = 0;
    field[i] = bar + strlen(SEP);
  }
  for (char *f : field) trim(f);
  const char *pad_name = skip_spaces(field[2]);
  const PadButton *pad = nullptr;
  for (const PadButton &p : PADS)
    if (strcmp(pad_name, p.name) == 0) pad = &p;
  g_ctl_key[action][0] = parse_key(field[0]);
  g_ctl_key[action][1] = parse_key(field[1]);
  g_ctl_pad[action] = pad ? pad->number : -1;
}

// The whole file into text: the header and one line per action. Returns its
// length. The buffer holds the longest lines controls_line can give.
static constexpr size_t LINE_BYTES = 256;
static constexpr size_t TEXT_BYTES = 1024 + CTL_COUNT * LINE_BYTES;
static size_t bindings_text(char (&text)[TEXT_BYTES]) {
  size_t n = 0;
  for (const char *line : HEADER) n += (size_t)snprintf(text + n, TEXT_BYTES - n, "%s\n", line);
  for (int a = 0; a < CTL_COUNT; a++) {
    char line[LINE_BYTES];
    controls_line(a, line, sizeof line);
    n += (size_t)snprintf(text + n, TEXT_BYTES - n, "%s\n", line);
  }
  return n;
}

// Whether a key binding's modifiers are all held (mods: binding bits).
static bool mods_held(int binding, int mods) {
  int need = binding & CTL_MODS;
  return (mods & need) == need;
}

// ---------------------------------------------------------------- [names] --

void controls_defaults(void) {
  for (int a = 0; a < CTL_COUNT; a++) {
    g_ctl_key[a][0] = g_ctl[a].key;
    g_ctl_key[a][1] = g_ctl[a].key2;
    g_ctl_pad[a] = g_ctl[a].pad;
  }
}

int controls_key_name(int binding, char *buf, size_t size) {
  if (!binding) return snprintf(buf, size, "-");
  char prefix[32];
  mod_prefix(binding, prefix);
  return snprintf(buf, size, "%s%s", prefix, scancode_name(binding));
}

int controls_key_label(int binding, char *buf, size_t size) {
  if (!binding) return snprintf(buf, size, "-");
  char prefix[32];
  mod_prefix(binding, prefix);
  int sc = binding & CTL_SCANCODE;
  const char *name = nullptr;
  if (sc < SDL_NUM_SCANCODES) {
    SDL_Keycode key = SDL_GetKeyFromScancode((SDL_Scancode)sc);
    if (key > 32 && key != 127 && !(key & SDLK_SCANCODE_MASK)) name = SDL_GetKeyName(key);
  }
  if (!name || !name[0]) name = scancode_name(binding);
  return snprintf(buf, size, "%s%s", prefix, name);
}

int parse_key(const char *text) {
  if (!text) return 0;
  text = skip_spaces(text);
  if (!text[0] || strcmp(text, "none") == 0) return 0;
  int mods = 0;
  for (bool more = true; more;) {
    more = false;
    for (int i = 0; i < 3; i++) {
      size_t n = strlen(MOD_PREFIX[i]);
      if (strncmp(text, MOD_PREFIX[i], n) == 0) {
        mods |= MOD_BITS[i];
        text += n;
        more = true;
      }
    }
  }
  SDL_Scancode sc = SDL_GetScancodeFromName(text);
  if (sc == SDL_SCANCODE_UNKNOWN) return 0;
  return mods | (int)sc;
}

int controls_pad_name(int button, char *buf, size_t size) {
  const PadButton *p = pad_row(button);
  if (!p) return snprintf(buf, size, "-");
  const char *label = p->generic;
  if (g_ctl_pad_style >= PAD_STYLE_PLAYSTATION && g_ctl_pad_style <= PAD_STYLE_NINTENDO &&
      p->family[g_ctl_pad_style - 1])
    label = p->family[g_ctl_pad_style - 1];
  return snprintf(buf, size, "%s", label);
}

void controls_pad_detect(SDL_GameController *controller) {
  g_ctl_pad_style = PAD_STYLE_GENERIC;
  g_ctl_pad_label[0] = 0;
  if (!controller) return;
  const char *name = SDL_GameControllerName(controller);
  snprintf(g_ctl_pad_label, sizeof g_ctl_pad_label, "%s", name ? name : "Controller");
  switch (SDL_GameControllerGetType(controller)) {
    case SDL_CONTROLLER_TYPE_XBOX360:
    case SDL_CONTROLLER_TYPE_XBOXONE:
      g_ctl_pad_style = PAD_STYLE_XBOX;
      break;
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
      g_ctl_pad_style = PAD_STYLE_PLAYSTATION;
      break;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
      g_ctl_pad_style = PAD_STYLE_NINTENDO;
      break;
    default:
      break;
  }
}

// ----------------------------------------------------------------- [file] --

void controls_load(void) {
  controls_defaults();
  char *text = nullptr;
  size_t len = 0;
  if (file_read_all(CONTROLS_PATH, CONTROLS_MAX, &text, &len) != 1) return;
  char *cursor = text;
  while (char *line = file_line(&cursor, text + len))
    if (strlen(line) <= LINE_MAX_BYTES) load_line(line);
  free(text);
}

int controls_line(int action, char *buf, size_t size) {
  if (!valid_action(action)) return snprintf(buf, size, "%s", "");
  char key[2][64];
  for (int s = 0; s < 2; s++) {
    if (g_ctl_key[action][s])
      controls_key_name(g_ctl_key[action][s], key[s], sizeof key[s]);
    else
      snprintf(key[s], sizeof key[s], "none");
  }
  const PadButton *pad = pad_row(g_ctl_pad[action]);
  return snprintf(buf, size, "%s = %s | %s | %s", g_ctl[action].name, key[0], key[1], pad ? pad->name : "none");
}

int controls_save(void) {
  if (getenv("LMRK_NO_SETTINGS")) return 1;
  static char text[TEXT_BYTES];  // input thread only
  size_t len = bindings_text(text);
  return file_write(CONTROLS_PATH, text, len);
}

// -------------------------------------------------------------- [setters] --

void controls_set_key(int action, int slot, int binding) {
  if (!valid_action(action) || slot < 0 || slot > 1) return;
  int owner_slot = 0;
  int owner = controls_key_owner(binding, &owner_slot);
  if (owner == action && owner_slot == slot) return;
  if (owner >= 0) g_ctl_key[owner][owner_slot] = g_ctl_key[action][slot];
  g_ctl_key[action][slot] = binding;
}

void controls_set_pad(int action, int button) {
  if (!valid_action(action)) return;
  int owner = controls_pad_owner(button);
  if (owner == action) return;
  if (owner >= 0) g_ctl_pad[owner] = g_ctl_pad[action];
  g_ctl_pad[action] = button;
}

// -------------------------------------------------------------- [queries] --

int controls_key_owner(int binding, int *slot_out) {
  if (!binding) return -1;
  for (int a = 0; a < CTL_COUNT; a++)
    for (int s = 0; s < 2; s++)
      if (g_ctl_key[a][s] == binding) {
        if (slot_out) *slot_out = s;
        return a;
      }
  return -1;
}

int controls_pad_owner(int button) {
  if (button == -1) return -1;
  for (int a = 0; a < CTL_COUNT; a++)
    if (g_ctl_pad[a] == button) return a;
  return -1;
}

int controls_key_action(SDL_Scancode scancode, Uint16 mod) {
  int mods = held_mods(mod);
  int best = -1, best_mods = -1;
  for (int a = CTL_DS_BUTTONS; a < CTL_COUNT; a++)
    for (int s = 0; s < 2; s++) {
      int b = g_ctl_key[a][s];
      if (!b || (b & CTL_SCANCODE) != (int)scancode) continue;
      // A plain hotkey must not fire under Ctrl or Alt: those belong to
      // combinations (Ctrl+R is reset, Alt+Return the desktop's full screen).
      bool match = (b & CTL_MODS) ? mods_held(b, mods) : !(mods & (CTL_MOD_CTRL | CTL_MOD_ALT));
      if (match && mod_count(b) > best_mods) {
        best = a;
        best_mods = mod_count(b);
      }
    }
  return best;
}

int controls_key_held(int action, const Uint8 *keystate) {
  if (!valid_action(action) || !keystate) return 0;
  int mods = held_mods((Uint16)SDL_GetModState());
  for (int b : g_ctl_key[action]) {
    int sc = b & CTL_SCANCODE;
    if (!b || sc >= SDL_NUM_SCANCODES || !keystate[sc]) continue;
    // Alt+Return toggles full screen; it must not also press START.
    bool alt_return = !(b & CTL_MODS) && sc == SCANCODE_RETURN && (mods & CTL_MOD_ALT);
    if (mods_held(b, mods) && !alt_return) return 1;
  }
  return 0;
}

int controls_pad_down(SDL_GameController *controller, int button) {
  if (!controller) return 0;
  if (button == CTL_PAD_LEFT_TRIGGER)
    return SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > CTL_TRIGGER_DOWN;
  if (button == CTL_PAD_RIGHT_TRIGGER)
    return SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > CTL_TRIGGER_DOWN;
  if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return 0;
  return SDL_GameControllerGetButton(controller, (SDL_GameControllerButton)button) ? 1 : 0;
}

int controls_pad_held(int action, SDL_GameController *controller) {
  return valid_action(action) ? controls_pad_down(controller, g_ctl_pad[action]) : 0;
}

unsigned controls_ds_keys(const Uint8 *keystate) {
  unsigned mask = 0;
  for (int a = 0; a < CTL_DS_BUTTONS; a++)
    if (controls_key_held(a, keystate)) mask |= 1u << g_ctl[a].ds_bit;
  return mask;
}

unsigned controls_ds_pad(SDL_GameController *controller) {
  unsigned mask = 0;
  if (!controller) return 0;
  for (int a = 0; a < CTL_DS_BUTTONS; a++)
    if (controls_pad_held(a, controller)) mask |= 1u << g_ctl[a].ds_bit;
  return mask;
}
