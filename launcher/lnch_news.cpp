// Stand-in until the module is written.
#include "lnch_news.h"
int news_from_github(const char *, NewsItem *, int) { return 0; }
int news_local(const char *, const char *, NewsItem *, int) { return 0; }
void news_titles_from_notes(NewsItem *, int, const char *) {}
int news_title_from_notes(const char *, char *, size_t) { return 0; }
