// lnch_ini: the flat "key = value" text files settings.ini and launcher.ini.
// A file is read whole, one key is looked up or replaced in the text, and the
// whole text goes back through a complete temporary file renamed over the old
// one, so a reader sees the old file or the new one, never half of either.
// Main thread for the writers; the work thread reads settings.ini too.
#pragma once
#include <stddef.h>

// Files above this size count as unreadable.
constexpr long INI_MAX_FILE = 1048576;

// 1 when some line sets `key`; then [*start, *end) delimits the value of the
// last such line inside `text`. 0 otherwise, also for a null text or key.
int find_last(const char *text, const char *key, const char **start, const char **end);

// 1 and the value copied into dst (cut to dst_size - 1, NUL-terminated) when
// the key is set; 0 and dst untouched when it is not.
int ini_get(const char *text, const char *key, char *dst, size_t dst_size);

// A new text with `key` set to `value` (the last line setting it rewritten in
// place, or "key = value\n" appended). The caller frees it. Null only when
// memory runs out. `text` is never changed; null reads as empty.
char *ini_set(const char *text, const char *key, const char *value);

// 1 the file was read; 0 it does not exist; -1 it exists but cannot be read
// or is larger than INI_MAX_FILE. *text always receives an allocated
// NUL-terminated string the caller frees (empty unless 1; null only when even
// that allocation failed).
int ini_load(const char *path, char **text);

// 1 when the text was written whole to "<path>.tmp" and renamed over path;
// 0 otherwise, and then path is exactly as it was.
int ini_save(const char *path, const char *text);

// 1 when key = value was written to the file at path; 0 otherwise. A file
// that exists but cannot be read is never replaced. A new file starts with
// "settings_version = 5".
int settings_update(const char *path, const char *key, const char *value);

// The shell's copy of settings.ini (main thread).
extern int g_lang;                 // language number 1..5
extern int g_classic;              // 1 when mode is present and not "enhanced"
extern int g_fullscreen;           // 1 when fullscreen is non-zero
extern int g_volume;               // 0..100
extern int g_settings_unreadable;  // settings.ini exists but could not be read

// Reads settings.ini from the current folder into the globals above.
void settings_read(void);
