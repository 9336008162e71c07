// spawn_child: the one way the project starts a child process. A fork copies the
// page tables of every mapping the parent has (a GL driver's are hundreds
// of megabytes) while the other threads' page faults wait, and marks every
// page the parent writes afterwards for a copy on its next write: the frame
// drawn while curl or the build script starts took twice as long. A vfork
// shares the parent's memory with the child until it execs, so none of
// that happens. Any thread; the calling thread waits until the child has
// execed or ended.
#pragma once
#include <sys/types.h>

// Runs child(arg) in a new process that shares our memory until it execs.
// child must end in an exec or _exit and may only make system calls on what
// the caller prepared before (no allocation, no stdio, no locks: another
// thread may hold them); it starts with every handled signal back at its
// default and with the caller's signal mask. Returns the child's pid, or -1
// when none could be made (errno).
pid_t spawn_child(void (*child)(void *arg), void *arg);
