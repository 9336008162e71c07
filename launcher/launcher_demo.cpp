// Stand-in until the module is written.
#include "launcher.h"
void demo_setup(const char *) {}
