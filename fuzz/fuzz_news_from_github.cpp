// Fuzz the release-list scan: any bytes, scanned for 1, 3 and 10 entries.
// It must not crash or read past the text, must write at most n entries into
// an array of exactly n, and every entry it gives must have a tag that passes
// the tag rule and terminated fields. Replay: ./fuzz_news_from_github FILE...
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_news.h"

static int tag_rule(const char *tag) {
  return tag[0] == 'v' && !strpbrk(tag, "/\\:") && !strstr(tag, "..");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *text = (char *)malloc(size + 1);  // exact size: any over-read is caught
  memcpy(text, data, size);
  text[size] = '\0';
  static const int WANT[] = {1, 3, 10};
  for (int n : WANT) {
    NewsItem *items = (NewsItem *)malloc(sizeof(NewsItem) * n);
    int count = news_from_github(text, size, items, n);
    if (count < 0 || count > n) abort();
    for (int i = 0; i < count; i++) {
      const NewsItem &it = items[i];
      if (!memchr(it.tag, 0, sizeof it.tag) || !memchr(it.date, 0, sizeof it.date) ||
          !memchr(it.title, 0, sizeof it.title))
        abort();
      if (!tag_rule(it.tag) || !it.title[0] || strlen(it.date) > 10) abort();
    }
    free(items);
  }
  free(text);
  return 0;
}
