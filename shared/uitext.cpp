// Stand-in until the module is written.
#include "uitext.h"
const char *const UI_LANG_KEY[6] = {"", "english", "french", "german", "italian", "spanish"};
void ui_lang_load(int) {}
const char *ui_tr(const char *text) { return text; }
int ui_lang(void) { return 1; }
