// Fuzzes the month of a news date. The input fills the 11-byte date field of
// a news entry as a release list may leave it: any bytes, not always
// terminated. Always: no read past the field, and the name is at most 7
// bytes and either empty or the start of a word of the English month list.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_news.h"
#include "lnch_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  tr_set_language(1);
  char *date = (char *)malloc(sizeof NewsItem{}.date);  // exactly the field, for the sanitizer
  if (!date) return 0;
  size_t n = size < sizeof NewsItem{}.date ? size : sizeof NewsItem{}.date;
  memset(date, 0, sizeof NewsItem{}.date);
  memcpy(date, data, n);
  char out[8];
  news_month(date, out);
  free(date);
  size_t len = strnlen(out, sizeof out);
  if (len > 7) abort();
  if (len > 0) {
    const char *months = tr("month");
    const char *at = strstr(months, out);
    if (!at || (at != months && at[-1] != ' ')) abort();
  }
  return 0;
}
