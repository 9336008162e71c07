// lnch_scan: what is installed in the game folder, as the facts of g_m.st
// and the name of the installed HD pack in g_m.pack: built or not, the ROM's
// copy, the version, the settings that apply, an update waiting. Every file
// is read before g_m.lock is taken, so a slow disk never holds up the
// window, which takes the lock to draw.
#pragma once

// Refreshes g_m.st and g_m.pack from the game folder: built when lmrk is a
// regular file we may execute and data/lmrk.nds a regular file (the build
// puts both in place by rename, so whole). Reads the files first, then takes
// g_m.lock for the change: the caller must not hold it. Any thread.
void scan_local(void);
// The version from ../runtime/version.h ("#define LMRK_VERSION \"...\"",
// cut to 31 characters), or empty. Any thread.
void local_version(char out[32]);
