// Stand-in until the module is written.
#include "launcher.h"
void draw_keys(void) {}
