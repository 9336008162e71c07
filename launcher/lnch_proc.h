// lnch_proc: outside programs. Those whose output we read (curl, the build
// script, the file choosers) get standard output and standard error on one
// pipe, read line by line without ever blocking while the program runs; a
// handle belongs to the one thread that started it. Those we hand the player
// over to (the game, a new launcher) are started detached, in a session of
// their own, and never waited for once they run; one the system refuses to
// run is reported as a failure, never as started. Every child gets its
// environment built before the fork, so nothing in a child allocates between
// fork and exec.
#pragma once
#include <stddef.h>

constexpr int PROC_BUF = 8192;

struct Proc {
  char buf[PROC_BUF];  // bytes read and not yet handed out
  int len;             // bytes held in buf
  int eof;             // 1 once the pipe ended or failed for good
  int exit_code;       // -1 until waited for; then 0..255, or -1 for a signal
  int pid;
  int fd;              // read end of the pipe, non-blocking
  int reaped;          // 1 once the child has been waited for
  int group;           // 1 the child leads a process group of its own
};

// What a read child may not outlive or outgrow.
struct ProcBounds {
  int end_with_us;     // 1: the child is killed when the thread that started it ends
                       // (so a transfer never runs on after the launcher is gone)
  long long max_file;  // above 0: no file the child writes may grow past this size
                       // (a write beyond fails, as on a full disk)
};

// Starts argv[0] (searched on PATH) with argv, the environment entries of env
// ("NAME=value", null-terminated list, may be null) added on top of ours, in
// folder dir (null: ours). Returns a new handle the caller frees with
// proc_free, or null when no child could be set up. A program that cannot be
// run or a folder that cannot be entered shows as exit code 127. bounds (may
// be null) limits the child as ProcBounds says.
Proc *proc_start(char *const argv[], char *const env[], const char *dir,
                 const ProcBounds *bounds = nullptr);

// Like proc_start, but the child leads a process group of its own, so that
// proc_end reaches whatever it starts as well, and it keeps the open
// descriptor keep_fd (-1: none) across exec, under the same number: a lock
// it holds on the caller's behalf for as long as it or any of its children
// runs. For work that must never outlive the launcher unseen.
Proc *proc_start_group(char *const argv[], char *const env[], const char *dir, int keep_fd);

// 1 a line was copied into dst (terminated, at most size - 1 characters, line
// end removed); 0 no whole line yet and the output goes on; -1 the output has
// ended, every line was handed out and the child has been waited for.
int proc_read_line(Proc *p, char *dst, size_t size);

// Like proc_read_line, but waits (without spinning) until a line is there or
// the output has ended: 1 a line was copied, -1 ended and waited for. For a
// thread that has nothing else to do meanwhile. With stop_fd (-1: none), it
// returns 0 instead of waiting while that descriptor is readable: the caller
// was asked to stop (lines already there are still handed out first), and
// the child runs on until it is ended (proc_end, proc_stop) or read on.
int proc_wait_line(Proc *p, char *dst, size_t size, int stop_fd = -1);

// The exit code: -1 before the wait or for a child ended by a signal.
int proc_exit_code(const Proc *p);

// For a caller that stops reading early (the output grew too large): ends
// the child (SIGKILL) unless it has been waited for already, and waits for
// it, so that it neither runs on nor stays behind as a zombie. exit_code is
// -1 afterwards unless the child had ended on its own. The handle stays the
// caller's to free. Null does nothing.
void proc_stop(Proc *p);

// Ends the child for good, with a chance to clean up first: SIGTERM (to its
// whole group when it was started with proc_start_group), then SIGKILL once
// its output has ended or grace_ms have passed, whichever comes first, and
// waits for it. Its output meanwhile is dropped. The handle stays the
// caller's to free. Null or a child waited for already does nothing. Only
// the handle's own thread may call it.
void proc_end(Proc *p, int grace_ms);

// Closes the pipe and frees the handle; neither waits for nor stops the
// child. Null does nothing.
void proc_free(Proc *p);

// Starts the program at path (not searched on PATH; argument zero is path
// itself, no other arguments) in a new session, with the environment entries
// of env ("NAME=value", null-terminated, may be null) replacing or added to
// ours. Returns once the program runs (it is never waited for): 1. 0 when no
// process could be made, or the system would not run the program (missing,
// not executable, a bad interpreter line): errno then holds the reason, and
// the child that tried has been waited for.
int proc_detach(const char *path, char *const env[]);
