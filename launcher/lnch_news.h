// lnch_news: the news list, from the code-hosting service's release list
// (a single forward scan, no allocation) or from the release notes that ship
// in notes/ (and notes/<lang>/). news_local keeps module buffers and runs on
// the main thread; the other functions use only their arguments.
#pragma once
#include <stddef.h>
#include "lnch_state.h"

// Reads up to n accepted releases (not draft, not prerelease, tag starting
// with "v" and holding no "/", "\\", ":" or "..") from a JSON release list,
// in text order. Returns the count, 0..n. Null/empty text or n <= 0: 0.
int news_from_github(const char *text, NewsItem *items, int n);

// Fills items with the n newest versions found in dir (notes files "v*.md"),
// newest first, titled from notes in lang (falling back to English). Returns
// how many, 0 when dir cannot be opened. Not reentrant.
int news_local(const char *dir, const char *lang, NewsItem *items, int n);

// Replaces each entry's title by the title line of notes/<lang>/<tag>.md or
// else notes/<tag>.md; entries without a usable file keep their title.
void news_titles_from_notes(NewsItem *items, int count, const char *lang);

// The title of a notes text into dst (size bytes). 1 written; 0 the text is
// blank (dst untouched).
int news_title_from_notes(const char *text, char *dst, size_t size);
