// For harnesses of what reads a child's output: a child handle whose pipe
// already holds the input and has ended, as a child that printed it and
// closed its output would leave it.
#pragma once
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include "lnch_proc.h"

// The most input a harness puts through the pipe: it fits at once.
constexpr size_t FUZZ_PIPE_MAX = 60000;

// A handle reading n bytes of data (n at most FUZZ_PIPE_MAX) through a real
// pipe; free it with proc_free. Aborts when no pipe can be had.
inline Proc *fuzz_proc(const uint8_t *data, size_t n) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  if (write(fds[1], data, n) != (ssize_t)n) abort();
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  Proc *p = (Proc *)calloc(1, sizeof(Proc));
  if (!p) abort();
  p->fd = fds[0];
  p->pid = INT_MAX;  // no such child: the final wait answers at once
  p->exit_code = -1;
  return p;
}
