// Fuzzes the release list's asset reader: no crash, no read past the input,
// and a release it takes has a tag, sizes above 0, allowed addresses and a
// terminated text in every field; nothing taken leaves the record zeroed.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *text = (char *)malloc(size ? size : 1);
  if (!text) return 0;
  memcpy(text, data, size);
  static UpdateAsset a;
  static const UpdateAsset zero{};
  if (assets_latest(text, size, &a)) {
    if (!memchr(a.tag, 0, sizeof a.tag) || !memchr(a.zip_url, 0, sizeof a.zip_url) ||
        !memchr(a.sig_url, 0, sizeof a.sig_url))
      abort();
    if (!a.tag[0] || a.size < 1 || a.sig_size < 1) abort();
    if (!asset_url_allowed(a.zip_url) || !asset_url_allowed(a.sig_url)) abort();
  } else if (memcmp(&a, &zero, sizeof a) != 0) {
    abort();
  }
  free(text);
  return 0;
}
