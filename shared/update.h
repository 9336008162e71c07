// update: the game's and launcher's update hooks. Updating is a Windows
// feature of the port; here the entry points only say so. The version order
// is real and used by the news and the status rules. Any thread.
#pragma once
#include <stddef.h>

// Ordering key of a version tag: -1 for a null tag or one not starting with
// "v"/"V"; otherwise major (1000 added when <= 25) * 1e8 + minor * 1e5 +
// nightly number (9999 for a release). Exposed for the tests and the fuzzer.
long long version_key(const char *tag);

// 1 when tag a is newer than tag b (version_key(a) > version_key(b)), else 0.
int update_newer(const char *a, const char *b);

struct UpdateCheck {
  int available;     // unused here
  char latest[32];   // unused here
  char message[160];
};

// Clears *out and explains that updating from the game is a Windows feature.
void update_check_now(UpdateCheck *out);
// Does nothing here.
void update_check_async(void);
// 0: no check is ever going here.
int update_poll(void);
// Null: there is no project folder here.
const char *update_project_dir(void);
// Writes the reason into msg (size bytes, terminated) and returns 0.
int update_install(const char *zip_path, const char *game_dir, char *msg, size_t size);
// Stores null and 0 through data and data_len, "Windows only" into msg; 0.
int update_https_get(const char *host, const char *path, unsigned char **data, size_t *data_len,
                     size_t max_len, char *msg, size_t size);
// Writes the reason into msg and returns 0.
int update_download(const char *url, const char *dest, void (*progress)(long long, long long),
                    char *msg, size_t size);
// "": there is no rollback script here.
const char *update_rollback_bat(void);
