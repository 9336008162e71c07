// lnch_news: the news list, from the code-hosting service's release list
// (a single forward scan, no allocation) or from the release notes that ship
// in notes/ (and notes/<lang>/). news_local keeps module buffers and runs on
// the main thread; the other functions use only their arguments and may run
// on any thread.
#pragma once
#include <stddef.h>
#include "lnch_state.h"

// Reads up to n accepted releases from a JSON release list (an array of
// release objects; len bytes of text, no byte past them read) through the
// list's one reader (releases_each, lnch_assets.h: a member twice in a
// release counts by its first occurrence), in text order, into
// items[0 .. count-1]. A release is accepted when it is neither a draft nor
// a prerelease and its tag (first 23 bytes of "tag_name") starts with "v"
// and holds no "/", "\\", ":" or "..". date is the first 10 bytes of
// "published_at" (empty when missing or null); title is "name" cut to 159
// bytes, or the tag when empty, missing or null. All three are cleaned by
// release_text: no text of the list can start a line or speak to a
// terminal. Entries are zero-padded; rejected releases leave nothing
// behind. Returns the count, 0..n; null text or n <= 0 returns 0 without
// writing. Never fails: text that is not a JSON array gives no entries.
int news_from_github(const char *text, size_t len, NewsItem *items, int n);

// Fills items[0 .. m-1] with the m = min(found, n) newest versions whose
// notes files ("v*.md", 5 to 23 bytes) lie in dir, newest first by version
// order. Each is titled from dir/<lang>/<tag>.md, or dir/<tag>.md when lang is
// null, empty or that file is missing; a blank file or none gives the tag as
// title; date is empty. Looks at the first 128 qualifying names only. Returns
// m, 0 when dir cannot be opened. Not reentrant: main thread only.
int news_local(const char *dir, const char *lang, NewsItem *items, int n);

// Replaces each entry's title by the title line of notes/<lang>/<tag>.md or
// else notes/<tag>.md (relative to the working folder); a missing or blank
// file passes on to the next, and entries without a usable file keep their
// title. Entries whose tag could leave the notes folder (see
// news_from_github's tag rule) are left alone. Does nothing for count < 1.
void news_titles_from_notes(NewsItem *items, int count, const char *lang);

// The title of a notes text into dst (size bytes, cut and NUL-terminated):
// the first non-blank line without trailing spaces and carriage returns;
// after the first colon when the line starts with "Lumarka Modern "; first
// letter upper-cased (a-z, and à..þ except ÷). Returns 1 when written (the
// title may be empty), 0 when the text is blank, null or size is 0 (dst
// untouched).
int news_title_from_notes(const char *text, char *dst, size_t size);

// The month name for a news date ("2024-03-07" gives the third word of
// tr("month"); a month of 1 or less the first), cut to 7 bytes; empty when
// the table has too few words. Reads at most the 11 bytes of a NewsItem's
// date, which need not end in a NUL. Main thread (the current language).
void news_month(const char *date, char out[8]);

// Puts the entry of tag first among the count entries of items, the others
// after it in their order: the notes of the version an update installed
// lead the news. Nothing when tag is null or empty or no entry has it.
void news_put_first(NewsItem *items, int count, const char *tag);
