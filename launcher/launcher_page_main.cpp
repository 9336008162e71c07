// Stand-in until the module is written.
#include "launcher.h"
SDL_Texture *g_back;
int g_back_w, g_back_h;
void draw(int, int) {}
