// uitext: the game's menu texts in other languages, from lang/<language>.txt,
// in a hash table keyed by the English text. Shared by the game and the
// launcher; one thread only (loading uses a static line buffer, and no
// lookup may run during a load).
#pragma once

// Indexed by language number 1..5: the stem of the menu text file
// ("english" is never read: English needs no file). Element 0 is "".
extern const char *const UI_LANG_KEY[6];

// Replaces the table with the texts of lang/<UI_LANG_KEY[language]>.txt
// (language 1..5, anything else counts as 1). Every earlier text is freed
// first, so pointers from ui_tr die here. English reads nothing. Reports to
// standard error with the prefix "uitext: ": a missing file, a translation
// refused for its %-conversions, and the count of texts loaded. Never fails:
// a pair that cannot be stored is dropped.
void ui_lang_load(int language);

// The translation of text, or text itself when it has none (null stays
// null). The result belongs to the table until the next ui_lang_load.
const char *ui_tr(const char *text);

// The language of the last ui_lang_load, also when its file was missing
// (1 before any).
int ui_lang(void);
