// Fuzzes update_own_line on a real ../update/download.tag: the tag of the
// verified update the build script is to apply (see fuzz_own_line.h for
// what holds).
#include "lnch_update.h"

static const char *const LINE_PATH = UPDATE_TAG;
static void read_line(char out[32]) { update_own_line(UPDATE_TAG, out); }

#include "fuzz_own_line.h"
