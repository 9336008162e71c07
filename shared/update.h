// update: the game's and launcher's update hooks. Updating is a Windows
// feature of the port; here the entry points only say so. The version order
// is real and used by the news and the status rules. Any thread.
#pragma once
#include <stddef.h>

// Ordering key of a version tag: -1 for a null tag or one not starting with
// "v"/"V"; otherwise major * 10^8 + minor * 10^5 + nightly, where major is the
// number right after the letter (1000 added when <= 25, so v1 ranks above
// v26), minor the number after a "." that follows it (else 0), and nightly
// the number right after the first "nightly" in the tag (9999 when the tag has
// none, so a release ranks above its nightlies). Missing numbers read as 0;
// huge ones are held at caps so the key never overflows. Exposed for the
// tests and the fuzzer.
long long version_key(const char *tag);

// 1 when tag a is newer than tag b (version_key(a) > version_key(b)), else 0.
int update_newer(const char *a, const char *b);

// What update_check_now found. Only message is filled in this build.
struct UpdateCheck {
  int available;      // unused here
  char latest[32];    // unused here
  char message[160];  // terminated text for the player
};

// Clears *out and puts "updating from the game works on Windows" into
// message. Null is ignored.
void update_check_now(UpdateCheck *out);
// Does nothing here.
void update_check_async(void);
// 0: no check is ever going here.
int update_poll(void);
// Null: there is no project folder here.
const char *update_project_dir(void);
// Writes "updating from the game works on Windows" into msg (at most size
// bytes with the terminator; nothing when msg is null or size 0); returns 0:
// nothing was installed.
int update_install(const char *zip_path, const char *game_dir, char *msg, size_t size);
// Stores null and 0 through data and data_len (when not null), "Windows only"
// into msg (cut like update_install's) and returns 0: nothing was fetched.
int update_https_get(const char *host, const char *path, unsigned char **data, size_t *data_len,
                     size_t max_len, char *msg, size_t size);
// Writes "updating from the game works on Windows" into msg (cut like
// update_install's) and returns 0: nothing was downloaded.
int update_download(const char *url, const char *dest, void (*progress)(long long, long long),
                    char *msg, size_t size);
// "": there is no rollback script here.
const char *update_rollback_bat(void);
