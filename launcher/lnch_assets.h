// lnch_assets: the one reader of the release list (the service's releases
// JSON, or releases.json), with cJSON, and what the launcher takes from it:
// the release it would update to and the newest HD pack. The news reads its
// releases through the same reader. Pure functions; any thread.
#pragma once
#include <stddef.h>

#include "asset_url.h"
#include "pack_plan.h"

struct cJSON;

// Reads the release list json (len bytes; no byte past them is read) and
// calls take(rel, ctx) for each object of its top-level array, in text
// order, until take returns 0. A member that one object holds twice counts
// by its first occurrence, for every field and every caller: release_string
// and release_true, and cJSON's lookups that they use, all take the first.
// 1 the text is a JSON array; 0 it is not (or json is null), nothing called.
int releases_each(const char *json, size_t len, int (*take)(const cJSON *rel, void *ctx),
                  void *ctx);

// The string member name of the object o (its first occurrence), or null
// when it is missing or not a string. Raw: clean it with release_text before
// it goes anywhere.
const char *release_string(const cJSON *o, const char *name);

// 1 when the member name of o (its first occurrence) is the JSON true.
int release_true(const cJSON *o, const char *name);

// The Linux build of a release and its signature, as the list names them.
struct UpdateAsset {
  char tag[32];          // the release's tag, e.g. "v3.3"
  char zip_url[1024];    // browser_download_url of "<...>-linux-x86_64.zip"
  long long size;        // its size in bytes, above 0
  char sig_url[1024];    // browser_download_url of "<zip name>.minisig"
  long long sig_size;    // its size in bytes, above 0
  int has_digest;        // 1 when the zip's asset gave "sha256:<64 hex>"
  unsigned char sha256[32];
};

// What assets_latest found.
enum {
  ASSETS_NONE = 0,      // no release carries a Linux zip (or json is null or no JSON)
  ASSETS_SIGNED = 1,    // the newest one, with its signature
  ASSETS_UNSIGNED = 2,  // the newest one carries the zip without a usable signature
};

// The newest release (by version_key) of the release list json that is no
// draft and no prerelease and carries a "*-linux-x86_64.zip" asset with a
// name, a size above 0, a download address allowed by asset_url_allowed and
// a digest that is absent or well formed. Tags that do not fit tag, or that
// version_key does not order (-1), are passed over. ASSETS_SIGNED when its
// ".minisig" is there as usable as the zip: the release into *out.
// ASSETS_UNSIGNED when it is not: only out->tag is set, and an older signed
// release never stands in for it. ASSETS_NONE: *out zeroed.
int assets_latest(const char *json, size_t len, UpdateAsset *out);

// The HD pack of the newest release (as assets_latest orders them, drafts and
// prereleases passed over) that publishes one whole: assets
// "hd-pack-<N>-<k>.zip" for every k from 1 to the pack's last part, each
// with "<its name>.minisig", sizes and addresses as assets_latest takes them
// (a signature no bigger than MINISIG_FILE_MAX), digests when given and well
// formed. A release with parts of several packs offers its highest N. 1
// found, into *out as the plan for the pack tool; 0 none (or json is null or
// no JSON), *out zeroed. *out is large: keep it static or on the heap.
int assets_pack(const char *json, size_t len, PackPlan *out);

// The one cleaning of a text of the release list before it goes anywhere
// (the report, the screen, a file, a log): src is copied into dst (size
// bytes, cut on a character's boundary and terminated; nothing when size is
// 0), and each control
// character, C0 (below 0x20), DEL (0x7F) or C1 (U+0080..U+009F, the bytes
// 0xC2 0x80..0x9F), becomes one space, so that no text of the list can start
// a line or speak to a terminal. dst may be src. Any thread.
void release_text(char *dst, size_t size, const char *src);

// "sha256:<64 hex digits>" (either case), the form of an asset's digest,
// into out. 1 read; 0 anything else (out may be written).
int release_digest(const char *s, unsigned char out[32]);

