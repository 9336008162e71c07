// lnch_text: every text the launcher shows, in English, French, German,
// Italian and Spanish, compiled in. The table is constant and read from both
// threads; the current language is one int written by the main thread only.
#pragma once
#include <stddef.h>

constexpr int TEXT_ROWS = 246;

// Indexed by language number 1..5; element 0 is "" and never used.
extern const char *const LANGUAGE_KEY[6];  // the word in settings.ini
extern const char *const NOTES_LANG[6];    // subfolder of notes ("" for English)

// The text for key in the current language. A key not in the table comes
// back as the very pointer given; an empty cell gives the English text.
// Never null for a non-null key; the caller never frees the result.
const char *tr(const char *key);

// The same for an explicit language; outside 1..5 counts as English.
const char *tr_in(const char *key, int language);

// Sets the current language; outside 1..5 sets English.
void tr_set_language(int language);

// The key of row index (0..TEXT_ROWS - 1), null for any other index.
const char *tr_key(int index);

// 1 when index is 0..TEXT_ROWS - 1, language 1..5 and that cell is non-empty;
// else 0.
int tr_has(int index, int language);

// language when it is a language number (1..5), else 1 (English): the one
// rule for a number read from a file or a global that might be stale.
int lang_number(int language);

// src (null reads as empty) into dst of size bytes, cut to size - 1 and
// always terminated (nothing when size is 0). Any thread.
void text_copy(char *dst, size_t size, const char *src);

// A text frame (usually from tr) with its conversions filled, into dst (cut
// to size - 1, always terminated): each "%s" or "%d" takes the next of a and
// b, then c, as text (null or missing reads as empty; numbers are formatted
// by the caller), "%%" is a percent sign, anything else is copied. The frame is
// never used as a printf format, so a stray directive in a translation can
// read nothing. Any thread.
void tr_fill(char *dst, size_t size, const char *frame, const char *a = nullptr,
             const char *b = nullptr, const char *c = nullptr);
