// Stand-in until the module is written.
#include "update.h"
long long version_key(const char *) { return -1; }
int update_newer(const char *, const char *) { return 0; }
void update_check_now(UpdateCheck *) {}
void update_check_async(void) {}
int update_poll(void) { return 0; }
const char *update_project_dir(void) { return nullptr; }
int update_install(const char *, const char *, char *, size_t) { return 0; }
int update_https_get(const char *, const char *, unsigned char **, size_t *, size_t, char *, size_t) { return 0; }
int update_download(const char *, const char *, void (*)(long long, long long), char *, size_t) { return 0; }
const char *update_rollback_bat(void) { return ""; }
