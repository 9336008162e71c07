// Stand-in until the module is written.
#include "lnch_state.h"
Model g_m;
int lstate_can_play(const Lstate *) { return 0; }
const char *lstate_status_key(const Lstate *) { return "st_ready"; }
void lstate_settings(const char *, Lstate *) {}
const char *lstate_branch(const char *) { return "stable"; }
int rom_kind_ok(const char *) { return 0; }
int parse_build_line(const char *, float *, char *, size_t) { return 0; }
int parse_pack_status(const char *, PackStatus *) { return 0; }
int pack_outcome(int, int, int, const PackStatus *) { return 0; }
