// lnch_copy: the intake of the player's ROM on the work thread: the ROM
// chosen (picker, dropped file, headless variable) or found in ../rom is
// judged (lnch_rom) before a byte of it is copied, then copied under its
// fixed name, ../rom/lmk-rom.nds or .zip, which is the only name the build is
// given. The copy never holds g_m.lock; it ends early when the window closes.
#pragma once
#include "lnch_rom.h"

// The port's ROM folder, from the game folder.
constexpr const char *ROM_DIR = "../rom";

// The player's ROM choice: written by work_set_rom (main thread) and by a
// refusal that forgets it (work thread), read by copy_rom; under g_m.lock.
extern char g_rom_src[1024];    // the path, "" none
extern int g_rom_src_cut;       // the choice did not fit g_rom_src
// What the last copy_rom found, for the run's message; work thread.
extern long g_copy_error;       // errno of the last failed copy
extern const char *g_copy_refusal;  // text key of the last refused ROM path, or null
extern char g_copy_refusal_arg[ROM_FILE_NAME];  // what that text names ("" none)
extern RomCheck g_rom_refused;      // the last ROM refused for what it is
extern int g_rom_made;              // the last copy_rom made ../rom/lmk-rom.* itself

// 1 a ROM is in place, out = its name from ".." ("rom/lmk-rom.nds" or
// ".zip"); 0 none found; -1 refused or failed. Every file is judged before
// a byte of it is copied (lnch_rom: its size, its DS header, its game code
// against ../runtime/roms.txt): a refused one leaves its verdict in
// g_rom_refused, and a refused choice is forgotten (g_rom_src emptied). The
// choice did not fit: g_copy_refusal holds "err_rom_path"; a chosen file that
// is no longer there is forgotten and g_copy_refusal holds "rom_vanished"
// with its name in g_copy_refusal_arg; a roms.txt too large to be a list
// refuses every ROM: "err_rom_list" naming it. Else g_copy_error
// holds errno. No partial file is left under the fixed name. The choice
// g_rom_src wins over ../rom, where only regular files are taken and a
// refused one does not stop a later good one; a source that is the
// destination itself is never copied. Shows the copy in the lower bar.
// Work thread; takes the lock briefly.
int copy_rom(char out[64]);
