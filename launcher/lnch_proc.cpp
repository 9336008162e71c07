// lnch_proc: outside programs with standard output and standard error merged
// on one non-blocking pipe, handed out line by line. The callers poll: a line,
// "nothing yet", or "ended and reaped". A handle belongs to one thread; no
// locks are taken here.
#include "lnch_proc.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// ---------------------------------------------------------------- helpers --

// Hands out the next line of p->buf into dst, if a whole one is there (or the
// buffer is full, or the output has ended). 1 taken, 0 not yet.
static int take_line(Proc *p, char *dst, size_t size) {
  int chunk = 0;
  const char *nl = (const char *)memchr(p->buf, '\n', (size_t)p->len);
  if (nl)
    chunk = (int)(nl - p->buf) + 1;
  else if (p->len == PROC_BUF)
    chunk = PROC_BUF;  // a line longer than the buffer comes in pieces
  else if (p->eof && p->len > 0)
    chunk = p->len;  // the last line needs no line feed
  else
    return 0;

  int line = chunk;
  while (line > 0 && (p->buf[line - 1] == '\n' || p->buf[line - 1] == '\r')) line--;
  if (size > 0) {
    size_t n = (size_t)line < size - 1 ? (size_t)line : size - 1;
    memcpy(dst, p->buf, n);
    dst[n] = 0;
  }
  memmove(p->buf, p->buf + chunk, (size_t)(p->len - chunk));
  p->len -= chunk;
  return 1;
}

// Reads what the pipe holds now, without blocking; stops at the first line
// feed so that a finished line is handed out at once.
static void fill(Proc *p) {
  while (!p->eof && p->len < PROC_BUF) {
    ssize_t n = read(p->fd, p->buf + p->len, (size_t)(PROC_BUF - p->len));
    if (n > 0) {
      int old = p->len;
      p->len += (int)n;
      if (memchr(p->buf + old, '\n', (size_t)n)) return;
    } else if (n == 0) {
      p->eof = 1;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else {
      p->eof = 1;
    }
  }
}

// The child side: never returns.
[[noreturn]] static void child(int wfd, int rfd, char *const argv[], char *const env[],
                               const char *dir) {
  dup2(wfd, 1);
  dup2(wfd, 2);
  if (wfd != 1 && wfd != 2) close(wfd);
  if (rfd != 1 && rfd != 2) close(rfd);
  // The launcher ignores SIGXFSZ so that a file-size limit fails a write;
  // an ignored signal would survive exec, and the child deserves the default.
  signal(SIGXFSZ, SIG_DFL);
  if (dir && chdir(dir) != 0) _exit(127);
  if (env)
    for (int i = 0; env[i]; i++) putenv(env[i]);
  execvp(argv[0], argv);
  _exit(127);  // no exit handlers of the launcher in the child
}

// ---------------------------------------------------------------- public --

Proc *proc_start(char *const argv[], char *const env[], const char *dir) {
  if (!argv || !argv[0]) return nullptr;
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  // The read end must not leak into other children we start meanwhile.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) child(fds[1], fds[0], argv, env, dir);

  close(fds[1]);
  int fl = fcntl(fds[0], F_GETFL);
  fcntl(fds[0], F_SETFL, (fl < 0 ? 0 : fl) | O_NONBLOCK);
  Proc *p = (Proc *)calloc(1, sizeof(Proc));
  if (!p) {
    close(fds[0]);  // the child runs on, never waited for
    return nullptr;
  }
  p->pid = (int)pid;
  p->fd = fds[0];
  p->exit_code = -1;
  return p;
}

int proc_read_line(Proc *p, char *dst, size_t size) {
  if (!p) return -1;
  if (take_line(p, dst, size)) return 1;
  fill(p);
  if (take_line(p, dst, size)) return 1;
  if (!p->eof) return 0;
  if (p->reaped) return -1;  // a second wait would lose the exit code

  int status = 0;
  pid_t r;
  do r = waitpid((pid_t)p->pid, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r == (pid_t)p->pid && WIFEXITED(status))
    p->exit_code = WEXITSTATUS(status);
  else
    p->exit_code = -1;
  p->reaped = 1;
  return -1;
}

int proc_exit_code(const Proc *p) { return p ? p->exit_code : -1; }

void proc_free(Proc *p) {
  if (!p) return;
  close(p->fd);
  free(p);
}
