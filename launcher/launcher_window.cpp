// Stand-in until the module is written.
#include "launcher.h"
SDL_Window *g_win;
SDL_Renderer *g_ren;
int g_size, g_options, g_keys, g_keys_top, g_cap = -1, g_cap_slot, g_lang_menu, g_drag_volume;
SDL_GameController *g_pad;
int g_mx = -1, g_my = -1;
int window_run(void) { return -1; }
int size_fit(int wanted) { return wanted ? wanted : 100; }
void size_apply(void) {}
