// uitext: the game's menu texts in other languages, from lang/<language>.txt,
// in a hash table keyed by the English text. Shared by the game and the
// launcher; one thread (loading is not reentrant).
#pragma once

// Indexed by language number 1..5: the stem of the menu text file.
extern const char *const UI_LANG_KEY[6];

// Replaces the table with the texts of language (1..5, else 1). English reads
// nothing. Reports to standard error with the prefix "uitext: ".
void ui_lang_load(int language);
// The translation of text, or text itself (null stays null).
const char *ui_tr(const char *text);
// The language of the last load (1 before any).
int ui_lang(void);
