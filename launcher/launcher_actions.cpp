// Stand-in until the module is written.
#include "launcher.h"
void action(int) {}
int settings_set(const char *, const char *) { return 0; }
void volume_from_mouse(int) {}
void keys_scroll(int) {}
void keys_open(int) {}
void keys_done(int) {}
void show_install_error(const char *) {}
