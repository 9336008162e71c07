// Fuzzes update_aside_tag through a real ../update/set-aside: the tag of
// the update the build set aside (see fuzz_own_line.h for what holds).
#include "lnch_update.h"

static const char *const LINE_PATH = UPDATE_ASIDE;
static void read_line(char out[32]) { update_aside_tag(out); }

#include "fuzz_own_line.h"
