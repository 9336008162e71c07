// Stand-in until the module is written.
#include "launcher.h"
float S = 1, OX, OY;
Hit g_hits[MAX_HITS];
int g_nhits;
void design_space(int, int) {}
void hit(int, float, float, float, float) {}
int hit_at(float, float) { return 0; }
int hover(float, float, float, float) { return 0; }
float text(int, uint32_t, const char *, int, float, float, float, float) { return 0; }
void button(const char *, int, uint32_t, uint32_t, uint32_t, float, float, float, float) {}
void frame(float, float, float) {}
void draw_bar(const char *, const Bar *, int, float) {}
