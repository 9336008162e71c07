// Fuzzes parse_pack_status and pack_outcome: no crash, no read past the line,
// and an accepted record that keeps its promises (known kind, terminated text,
// 0 <= done <= total, a failed line's word and arguments terminated, of their
// characters, and none without a word); a refused line leaves the record all
// zero.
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
    if (!memchr(st.word, '\0', sizeof st.word) || strspn(st.word, "abcdefghijklmnopqrstuvwxyz0123456789_") != strlen(st.word))
      abort();
    if (st.word[0] && st.kind != 'f') abort();
    for (const char *arg : st.arg) {
      if (!memchr(arg, '\0', sizeof st.arg[0]) || strcspn(arg, " :\t\r\n") != strlen(arg)) abort();
      if (arg[0] && !st.word[0]) abort();
    }
    if (st.arg[1][0] && !st.arg[0][0]) abort();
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
