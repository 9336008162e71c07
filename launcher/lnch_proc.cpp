// lnch_proc: outside programs. Read children have standard output and
// standard error merged on one non-blocking pipe, handed out line by line:
// the callers poll (a line, "nothing yet", or "ended and reaped") or wait for
// the next line. Detached children are started in a session of their own and
// forgotten once the system runs them; a failed exec comes back to the
// caller. A handle belongs to one thread; no locks are taken here.
#include "lnch_proc.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "spawn_child.h"

extern char **environ;

// -------------------------------------------------------------- [helpers] --

// Our environment with the entries of add ("NAME=value") replacing those of
// the same name or added at the end, as a new null-terminated array that the
// caller frees with free() (the strings are not copied). Null when memory
// runs out. Built in the parent: a child must not allocate before exec.
static char **environment_with(char *const add[]) {
  size_t own = 0, extra = 0;
  while (environ && environ[own]) own++;
  while (add && add[extra]) extra++;
  char **env = (char **)malloc((own + extra + 1) * sizeof *env);
  if (!env) return nullptr;
  size_t n = 0;
  for (size_t i = 0; i < own; i++) {
    const char *eq = strchr(environ[i], '=');
    size_t name = eq ? (size_t)(eq - environ[i]) + 1 : strlen(environ[i]);
    bool replaced = false;
    for (size_t k = 0; k < extra && !replaced; k++) replaced = strncmp(add[k], environ[i], name) == 0;
    if (!replaced) env[n++] = environ[i];
  }
  for (size_t k = 0; k < extra; k++) env[n++] = add[k];
  env[n] = nullptr;
  return env;
}

// The first steps of every child: the default for SIGXFSZ (the launcher
// ignores it so that a file-size limit fails a write; an ignored signal would
// survive exec) and for every signal the launcher catches, no blocked signals
// (SDL blocks TERM, INT, HUP, PIPE, CHLD and others in the threads it makes,
// and a mask survives exec too: a build script started from the work thread
// could never run its traps, nor die of a closed pipe) and, for a detached
// one, a session of its own. The handlers go before the mask: a TERM sent to
// a build's group just after the fork would otherwise run SDL's handler in
// the child, which only notes a quit, and be lost at exec.
static void child_setup(bool detached) {
  signal(SIGXFSZ, SIG_DFL);
  for (int sig = 1; sig < NSIG; sig++) {
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_DFL &&
        was.sa_handler != SIG_IGN)
      signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (detached) setsid();
}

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

// A clock for deadlines, in milliseconds.
static long long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Waits for the child, once (a second wait would lose the exit code), and
// keeps its exit code: 0..255, or -1 when a signal ended it.
static void reap(Proc *p) {
  if (p->reaped) return;
  int status = 0;
  pid_t r;
  do r = waitpid((pid_t)p->pid, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r == (pid_t)p->pid && WIFEXITED(status))
    p->exit_code = WEXITSTATUS(status);
  else
    p->exit_code = -1;
  p->reaped = 1;
}

// What a read child needs, made before it is started.
struct ReadChild {
  int wfd;                   // the pipe's write end
  char *const *argv;
  char *const *env;
  const char *dir;           // null: ours
  const ProcBounds *bounds;  // may be null
  pid_t parent;
  int group;
  int keep_fd;
};

// The child side of a read child: never returns. The pipe's ends are
// close-on-exec from birth; dup2 gives standard output and error their own
// descriptors without that mark.
static void read_child(void *arg) {
  const ReadChild *c = (const ReadChild *)arg;
  dup2(c->wfd, 1);
  dup2(c->wfd, 2);
  child_setup(false);
  if (c->bounds && c->bounds->end_with_us) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != c->parent) _exit(127);  // we ended before the request took hold
  }
  if (c->bounds && c->bounds->max_file > 0) {
    struct rlimit lim = {(rlim_t)c->bounds->max_file, (rlim_t)c->bounds->max_file};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
  }
  if (c->group) setpgid(0, 0);
  if (c->keep_fd >= 0) fcntl(c->keep_fd, F_SETFD, 0);
  if (c->dir && chdir(c->dir) != 0) _exit(127);
  execvpe(c->argv[0], c->argv, c->env);
  _exit(127);  // no exit handlers of the launcher in the child
}

// What a detached child needs: the program, its arguments and environment,
// and the pipe's write end for why its exec failed.
struct DetachedChild {
  const char *path;
  char *const *argv;
  char *const *env;
  int report;
};

static void detached_child(void *arg) {
  const DetachedChild *c = (const DetachedChild *)arg;
  child_setup(true);
  execve(c->path, c->argv, c->env);
  int err = errno;
  ssize_t w;
  do w = write(c->report, &err, sizeof err);
  while (w < 0 && errno == EINTR);
  _exit(127);  // no exit handlers of the launcher in the child
}

// --------------------------------------------------------------- [public] --

// Starts a read child (see proc_start and proc_start_group).
static Proc *start(char *const argv[], char *const env[], const char *dir,
                   const ProcBounds *bounds, int group, int keep_fd) {
  if (!argv || !argv[0]) return nullptr;
  char **child_env = environment_with(env);
  if (!child_env) return nullptr;
  // Both ends close-on-exec from birth: a child that another thread forks
  // before this one has closed its write end must not inherit it, or our
  // reader waits for the end of that unrelated program.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    free(child_env);
    return nullptr;
  }
  ReadChild c{fds[1], argv, child_env, dir, bounds, getpid(), group, keep_fd};
  pid_t pid = spawn_child(read_child, &c);
  free(child_env);
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  // Also here, so that the group exists before anyone signals it.
  if (group) setpgid(pid, pid);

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
  p->group = group;
  return p;
}

Proc *proc_start(char *const argv[], char *const env[], const char *dir,
                 const ProcBounds *bounds) {
  return start(argv, env, dir, bounds, 0, -1);
}

Proc *proc_start_group(char *const argv[], char *const env[], const char *dir, int keep_fd) {
  return start(argv, env, dir, nullptr, 1, keep_fd);
}

int proc_read_line(Proc *p, char *dst, size_t size) {
  if (!p) return -1;
  if (take_line(p, dst, size)) return 1;
  fill(p);
  if (take_line(p, dst, size)) return 1;
  if (!p->eof) return 0;
  reap(p);
  return -1;
}

int proc_wait_line(Proc *p, char *dst, size_t size, int stop_fd) {
  for (;;) {
    int r = proc_read_line(p, dst, size);
    if (r != 0) return r;
    // Nothing whole yet: sleep in the kernel until more output, the end or
    // the request to stop.
    struct pollfd pfd[2] = {{p->fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    int n = poll(pfd, stop_fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) poll(nullptr, 0, 20);  // never spin
    if (n > 0 && pfd[1].revents) return 0;
  }
}

int proc_exit_code(const Proc *p) { return p ? p->exit_code : -1; }

void proc_stop(Proc *p) {
  if (!p || p->reaped) return;
  kill((pid_t)p->pid, SIGKILL);
  reap(p);
}

void proc_end(Proc *p, int grace_ms) {
  if (!p || p->reaped) return;
  pid_t target = p->group ? -(pid_t)p->pid : (pid_t)p->pid;
  kill(target, SIGTERM);
  // The pipe ends when the last one that holds it is gone; what is still
  // said meanwhile is of no interest.
  long long until = now_ms() + (grace_ms > 0 ? grace_ms : 0);
  for (long long left; !p->eof && (left = until - now_ms()) > 0;) {
    struct pollfd pfd = {p->fd, POLLIN, 0};
    (void)poll(&pfd, 1, left < 50 ? (int)left : 50);
    p->len = 0;
    fill(p);
  }
  // Still there after the grace, or a member of the group that let go of
  // the pipe and stayed: neither may outlive the handle.
  kill(target, SIGKILL);
  reap(p);
  p->len = 0;
  p->eof = 1;
}

void proc_free(Proc *p) {
  if (!p) return;
  close(p->fd);
  free(p);
}

int proc_detach(const char *path, char *const env[]) {
  char **child_env = environment_with(env);
  if (!child_env) {
    errno = ENOMEM;
    return 0;
  }
  // The child writes why its exec failed into this pipe; a successful exec
  // closes the write end, and the parent reads the end of the pipe instead.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    free(child_env);
    errno = err;
    return 0;
  }
  char *const argv[] = {(char *)path, nullptr};
  DetachedChild c{path, argv, child_env, report[1]};
  pid_t pid = spawn_child(detached_child, &c);
  int err = errno;
  free(child_env);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    errno = err;
    return 0;
  }
  int child_err = 0;
  ssize_t n;
  do n = read(report[0], &child_err, sizeof child_err);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n != (ssize_t)sizeof child_err) return 1;  // the program runs
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  errno = child_err;
  return 0;
}
