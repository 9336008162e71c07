// Stand-in until the module is written.
#include "lnch_ini.h"
int g_lang = 1, g_classic, g_fullscreen, g_volume = 100, g_settings_unreadable;
int find_last(const char *, const char *, const char **, const char **) { return 0; }
int ini_get(const char *, const char *, char *, size_t) { return 0; }
char *ini_set(const char *, const char *, const char *) { return nullptr; }
int ini_load(const char *, char **text) { *text = nullptr; return -1; }
int ini_save(const char *, const char *) { return 0; }
int settings_update(const char *, const char *, const char *) { return 0; }
void settings_read(void) {}
