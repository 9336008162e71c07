// update: the order of release tags, by which the launcher's news, status
// rules and updates tell which version is newer (the updates themselves are
// lnch_update's and the build script's). Any thread.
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
