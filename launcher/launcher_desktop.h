// launcher_desktop: what the launcher asks of the desktop: the file
// chooser (zenity or kdialog), opening links and folders with the desktop's
// opener, and the applications-menu entry. Followed from the main loop
// (desktop_poll); main thread only. Its code is launcher_desktop.cpp.
#pragma once
#include <stddef.h>

// Starts the file chooser (zenity; kdialog when zenity is missing) and
// returns at once: 1 it is open now, 0 one is open already, -1 none could be
// started.
int rom_pick_start(void);
// 1 while the chooser is open (started and not yet ended or stopped).
int rom_pick_open(void);
// Follows the open chooser without waiting: 2 it is still open (or kdialog
// was started in place of a missing zenity); else it has ended: 1 an
// absolute path was chosen into path (cut to size - 1), 0 nothing chosen
// (cancelled, or no absolute path printed), -1 it failed, ended by a
// signal, or none could be run (also when none is open).
int rom_pick_poll(char *path, size_t size);
// Ends the open chooser (killed and waited for), if any.
void rom_pick_stop(void);
// 1 when a file chooser rom_pick_start runs (zenity or kdialog) is an
// executable file in a folder of PATH; 0 when neither is (the launcher's own
// browser takes their place).
int rom_pick_available(void);
// Opens a link with the desktop's opener (xdg-open), without waiting. When
// no opener can be started, it ends with a failure (desktop_poll sees it),
// or too many are still at work, the note says so ("err_open" or
// "err_open_many" with url).
void open_url(const char *url);
// 1 when this port's launcher is in the applications menu: the desktop
// entry lumarka-modern-<id>.desktop (id: link_folder_id of the game folder)
// in the applications folder of $XDG_DATA_HOME (an absolute path, else
// ~/.local/share), or a lumarka-modern.desktop there whose Exec line starts
// this launcher; else 0. Another port's entry is not this one's.
int app_menu_present(void);
// Adds the entry when it is not there, else removes it. Adding writes the
// desktop entry (Name, GenericName and Comment in the five languages, Exec:
// this launcher in the current folder, quoted, StartupWMClass: the window's
// class) and, when data/lmrk.nds has a banner, its icon as PNG files of 32,
// 64 and 128 pixels in icons/hicolor/<n>x<n>/apps of the same data folder;
// removing takes all of them away. A folder whose path no Exec line can
// start is refused and nothing is written. The note says what happened. 1
// done; 0 failed or refused (a removal goes on past a file it cannot
// remove).
int app_menu_toggle(void);
// Opens an absolute folder with the desktop's opener as a file:/// URL; a
// folder that is not absolute or too long for a link is reported like a
// failed opener.
void open_folder(const char *folder);
// The rom folder (../rom, made when missing) as a real absolute path into
// path: 1, or 0 when it cannot be resolved or does not fit size.
int rom_folder(char *path, size_t size);
// 1 while a chooser or an opener is being followed: the loop must then call
// desktop_poll often, even when nothing else happens.
int desktop_waiting(void);
// One turn of the main loop: reads what the chooser and the openers said,
// hands a chosen ROM to rom_chosen, reports a failed chooser
// (show_no_chooser) or opener. 1 when one of them ended (the frame may
// change), else 0.
int desktop_poll(void);
// At the window's end: ends the chooser, lets the openers go unfollowed.
void desktop_stop(void);
