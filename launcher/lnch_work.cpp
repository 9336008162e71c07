// Stand-in until the module is written.
#include "lnch_work.h"
SDL_Thread *g_thread;
SDL_atomic_t g_done = {1};
SDL_atomic_t g_restart;
char g_rom_src[1024];
long g_copy_error;
float g_in_lo, g_in_hi = 1.0f;
char g_notes_lang[8];
void work_init(const char *) {}
void work_start(void) {}
void work_set_rom(const char *) {}
void work_settings_changed(void) {}
void work_news_language(const char *) {}
void work_poll(void) {}
void work_stop(void) {}
void scan_local(void) {}
void local_version(char out[32]) { out[0] = 0; }
int copy_rom(char out[64]) { out[0] = 0; return 0; }
int do_build(const char *) { return 0; }
void bar(const char *, const char *, int, float) {}
void install_share(int, int, float *lo, float *hi, float start) { *lo = start; *hi = 1; }
float install_frac(float lo, float, float) { return lo; }
