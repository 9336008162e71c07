// Stand-in until the module is written.
#include "launcher.h"
int headless(void) { return 1; }
