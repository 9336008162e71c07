// The executable's entry: everything lives in the library so that the tests
// reach it too.
#include "launcher.h"

int main(void) { return launcher_main(); }
