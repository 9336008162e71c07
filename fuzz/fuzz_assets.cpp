// Fuzzes the release list's asset reader: no crash, no read past the input,
// and a signed release it takes has a tag, sizes above 0, allowed addresses
// and a terminated text in every field; an unsigned one keeps its tag alone;
// nothing taken leaves the record zeroed. A
// pack it takes reads back through the plan the pack tool is given.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_assets.h"

// 1 when both plans name the same parts (the fields, not the padding).
static int same_plan(const PackPlan &a, const PackPlan &b) {
  if (a.number != b.number || a.parts != b.parts) return 0;
  for (int i = 0; i < a.parts; i++) {
    const PackPart &x = a.part[i], &y = b.part[i];
    if (x.size != y.size || x.sig_size != y.sig_size || x.has_digest != y.has_digest ||
        strcmp(x.url, y.url) != 0 || strcmp(x.sig_url, y.sig_url) != 0 ||
        (x.has_digest && memcmp(x.sha256, y.sha256, 32) != 0))
      return 0;
  }
  return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *text = (char *)malloc(size ? size : 1);
  if (!text) return 0;
  memcpy(text, data, size);
  static UpdateAsset a;
  static const UpdateAsset zero{};
  int kind = assets_latest(text, size, &a);
  if (kind == ASSETS_SIGNED) {
    if (!memchr(a.tag, 0, sizeof a.tag) || !memchr(a.zip_url, 0, sizeof a.zip_url) ||
        !memchr(a.sig_url, 0, sizeof a.sig_url))
      abort();
    if (!a.tag[0] || a.size < 1 || a.sig_size < 1) abort();
    if (!asset_url_allowed(a.zip_url) || !asset_url_allowed(a.sig_url)) abort();
  } else if (kind == ASSETS_UNSIGNED) {
    // A tag to name and nothing to fetch.
    UpdateAsset rest = a;
    if (!a.tag[0] || !memchr(a.tag, 0, sizeof a.tag)) abort();
    memset(rest.tag, 0, sizeof rest.tag);
    if (memcmp(&rest, &zero, sizeof rest) != 0) abort();
  } else if (kind != ASSETS_NONE || memcmp(&a, &zero, sizeof a) != 0) {
    abort();
  }
  static PackPlan plan, again;
  static char formatted[PACK_PLAN_MAX];
  if (assets_pack(text, size, &plan)) {
    long n = pack_plan_format(&plan, formatted, sizeof formatted);
    if (n < 0 || !pack_plan_parse(formatted, (size_t)n, &again) ||
        !same_plan(plan, again))
      abort();
  } else if (plan.number != 0 || plan.parts != 0) {
    abort();
  }
  free(text);
  return 0;
}
