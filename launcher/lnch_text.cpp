// Stand-in until the module is written.
#include "lnch_text.h"
const char *const LANGUAGE_KEY[6] = {"", "english", "french", "german", "italian", "spanish"};
const char *const NOTES_LANG[6] = {"", "", "fr", "de", "it", "es"};
const char *tr(const char *key) { return key; }
const char *tr_in(const char *key, int) { return key; }
void tr_set_language(int) {}
const char *tr_key(int) { return nullptr; }
int tr_has(int, int) { return 0; }
