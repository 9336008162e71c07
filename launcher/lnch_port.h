// lnch_port: the port's lock and the ROM of a failed build, on the work
// thread. A run holds an exclusive flock on the port's lock file while it
// copies the ROM and builds, so two launchers of one port never work side by
// side; the kernel lets go when the holder ends, however it ends. The run
// that holds it sweeps what killed runs left, and sets a refused ROM aside.
#pragma once
#include "files.h"

// The port's lock file, from the game folder.
constexpr const char PORT_LOCK[] = "../.lmrk.lock";

// 1 a run waits while another launcher holds the port (the window), 0 it
// gives up (headless); set by the main thread before a run, read by it.
extern int g_port_wait;

// The port's lock held by a run; while it lives, the build script is given
// it (lnch_port's g_lock_fd, work thread only), and holds it on for as long
// as it or its children run.
struct PortHold {
  Fd lock;
  ~PortHold();
};

// Takes the port's lock for a run into hold, sweeps what earlier runs left
// behind and hands the lock on to the build. 1 the run may go on (the lock
// is held, or this port has no place for a lock file: the copy and the
// build then report their own errors); 0 another launcher holds the port
// and this one does not wait (g_port_wait 0, or the window closed): the
// install bar says so. While it waits, the install bar says that too. Work
// thread; g_m.lock not held.
int port_take(PortHold &hold);
// The descriptor of the lock a PortHold of this run holds, -1 none: what the
// build script is to hold on. Work thread.
int port_lock_fd(void);
// After a failed build of rom (from ".."), the ROM under its fixed name must
// not be taken first again, or a player who puts a good ROM beside the bad
// one stays stuck on it: a copy this run made goes (its source is still
// there); a file that was in place already is set aside as
// ../rom/lmk-rom.failed.nds or .zip, a name the folder scan passes over and
// the player can still choose. Nothing for another name. Work thread.
void set_aside(const char *rom);
