// Stand-in until the module is written.
#include "controls.h"
const CtlAction g_ctl[CTL_COUNT] = {};
const PadButton PADS[PAD_COUNT] = {};
int g_ctl_key[CTL_COUNT][2];
int g_ctl_pad[CTL_COUNT];
int g_ctl_pad_style;
char g_ctl_pad_label[96];
void controls_defaults(void) {}
int controls_key_name(int, char *, size_t) { return 0; }
int controls_key_label(int, char *, size_t) { return 0; }
int parse_key(const char *) { return 0; }
int controls_pad_name(int, char *, size_t) { return 0; }
void controls_pad_detect(SDL_GameController *) {}
void controls_load(void) {}
int controls_save(void) { return 0; }
void controls_set_key(int, int, int) {}
void controls_set_pad(int, int) {}
int controls_key_owner(int, int *) { return -1; }
int controls_pad_owner(int) { return -1; }
int controls_key_action(SDL_Scancode, Uint16) { return -1; }
int controls_key_held(int, const Uint8 *) { return 0; }
int controls_pad_down(SDL_GameController *, int) { return 0; }
int controls_pad_held(int, SDL_GameController *) { return 0; }
unsigned controls_ds_keys(const Uint8 *) { return 0; }
unsigned controls_ds_pad(SDL_GameController *) { return 0; }
