// lnch_assets: which release the launcher would update to, read from the
// release list's assets (the service's releases JSON, or releases.json) with
// cJSON. Pure functions; any thread.
#pragma once
#include <stddef.h>

#include "asset_url.h"
#include "pack_plan.h"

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
