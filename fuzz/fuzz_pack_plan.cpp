// Fuzzes the HD pack tool's plan reader: no crash, no read past the input; a
// plan it takes has a number, 1 to PACK_PARTS_MAX parts with sizes above 0
// and allowed addresses, and reads back the same once written out again;
// nothing taken leaves the record zeroed.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "asset_url.h"
#include "pack_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *text = (char *)malloc(size ? size : 1);
  if (!text) return 0;
  memcpy(text, data, size);
  static PackPlan plan, again;
  static const PackPlan zero{};
  static char written[PACK_PLAN_MAX];
  if (pack_plan_parse(text, size, &plan)) {
    if (plan.number < 1 || plan.parts < 1 || plan.parts > PACK_PARTS_MAX) abort();
    for (int i = 0; i < plan.parts; i++) {
      const PackPart &p = plan.part[i];
      if (p.size < 1 || p.sig_size < 1 || !asset_url_allowed(p.url) ||
          !asset_url_allowed(p.sig_url))
        abort();
    }
    long n = pack_plan_format(&plan, written, sizeof written);
    if (n < 0 || !pack_plan_parse(written, (size_t)n, &again) ||
        memcmp(&plan, &again, sizeof plan) != 0)
      abort();
  } else if (memcmp(&plan, &zero, sizeof plan) != 0) {
    abort();
  }
  free(text);
  return 0;
}
