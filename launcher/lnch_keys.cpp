// Stand-in until the module is written.
#include "lnch_keys.h"
int keys_take_key(int, int, SDL_Scancode, Uint16) { return 0; }
int keys_take_pad(int, int) { return 0; }
int keys_trigger(int, int) { return -1; }
int keys_save(void) { return 0; }
