// Stand-in until the module is written.
#include "launcher.h"
void window_icon(void) {}
void icon_from_banner(const unsigned char *, uint32_t px[64 * 64]) { for (int i = 0; i < 64 * 64; i++) px[i] = 0; }
