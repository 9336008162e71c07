// Fuzzes parse_pack_status and pack_outcome: no crash, no read past the line,
// and an accepted record that keeps its promises (known kind, terminated text,
// 0 <= done <= total); a refused line leaves the record all zero.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_state.h"
#include "pack_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *line = (char *)malloc(size + 1);
  memcpy(line, data, size);
  line[size] = '\0';
  PackStatus st;
  memset(&st, 0x5a, sizeof st);
  int r = parse_pack_status(line, &st);
  if (r == 1) {
    if (!strchr("diuDf", st.kind) || st.kind == 0) abort();
    if (memchr(st.text, '\0', sizeof st.text) == nullptr) abort();
    if ((st.kind == 'd' || st.kind == 'i') && (st.done < 0 || st.done > st.total)) abort();
  } else {
    static const PackStatus zero{};
    if (r != 0 || memcmp(&st, &zero, sizeof st) != 0) abort();
  }
  for (int run = -1; run <= 3; run++) {
    int o = pack_outcome(1, run, r, &st);
    if (o < 0 || o > 4) abort();
  }
  free(line);
  return 0;
}
