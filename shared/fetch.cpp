// fetch: a URL into a file through curl, resumable and bounded. See fetch.h.
#include "fetch.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "files.h"

// ------------------------------------------------------------ [constants] --

// A transfer that brings fewer than MIN_RATE bytes a second over a window of
// RATE_WINDOW seconds is given up: a server that trickles a few bytes would
// otherwise hold the port's lock, and the player's PLAY, for as long as it
// likes. The tests set both through RATE_TEST_ENV ("<bytes a second>
// <seconds>") so that a trickle ends in a test's time.
static constexpr long MIN_RATE = 1024;
static constexpr long RATE_WINDOW = 30;
static constexpr const char RATE_TEST_ENV[] = "LMRK_TEST_MIN_RATE";
static constexpr const char *CONNECT_SECONDS = "20";
static constexpr size_t CHUNK = 1 << 17;             // read from curl at once
static constexpr size_t PIPE_ROOM = 1 << 20;         // what curl may send ahead of us

// -------------------------------------------------------------- [helpers] --

static long long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The rate rule: MIN_RATE and RATE_WINDOW, or the test's numbers when
// RATE_TEST_ENV holds two whole numbers above 0.
static void rate_rule(long *rate, long *window) {
  *rate = MIN_RATE;
  *window = RATE_WINDOW;
  const char *t = getenv(RATE_TEST_ENV);
  long r, w;
  char end;
  if (t && sscanf(t, "%ld %ld%c", &r, &w, &end) == 2 && r > 0 && w > 0) *rate = r, *window = w;
}

// --------------------------------------------------------------- [public] --

// Gives sink the first n bytes of fd, read once. 1 done; 0 a read failed
// (errno).
static int feed_kept(int fd, long long n, const FetchSink *sink) {
  unsigned char *buf = n > 0 ? (unsigned char *)malloc(CHUNK) : nullptr;
  if (n > 0 && !buf) return errno = ENOMEM, 0;
  (void)posix_fadvise(fd, 0, n, POSIX_FADV_SEQUENTIAL);
  long long at = 0;
  while (at < n) {
    size_t want = n - at < (long long)CHUNK ? (size_t)(n - at) : CHUNK;
    long r = file_read_at(fd, buf, want, at);
    if (r <= 0) {
      if (r == 0) errno = EIO;
      break;
    }
    sink->bytes(buf, (size_t)r, sink->ctx);
    at += r;
  }
  free(buf);
  return at == n;
}

int fetch_url(const char *url, const char *path, long long max,
              void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
              FetchEnd *end) {
  return fetch_url_to(url, path, max, progress, ctx, log_fd, nullptr, end);
}

int fetch_url_to(const char *url, const char *path, long long max,
                 void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
                 const FetchSink *sink, FetchEnd *end) {
  return fetch_url_until(url, path, max, progress, ctx, log_fd, sink, -1, end);
}

int fetch_url_until(const char *url, const char *path, long long max,
                    void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
                    const FetchSink *sink, int stop_fd, FetchEnd *end) {
  FetchEnd e{0, 0, 0};
  auto done = [&](int r) {
    if (end) *end = e;
    return r;
  };
  // Only ever a regular file of ours: a link, a pipe or a folder planted
  // there is removed, never written through or waited on.
  // Read as well when the kept part is to be given to the sink.
  Fd out(file_open_own(path, (sink ? O_RDWR : O_WRONLY) | O_CREAT));
  struct stat st;
  if (out.fd < 0 || fstat(out.fd, &st) != 0) {
    e.error = errno;
    return done(FETCH_DISK);
  }
  e.have = st.st_size;
  if (e.have > max) {  // not the file that is wanted: start again
    if (ftruncate(out.fd, 0) != 0) return e.error = errno, done(FETCH_DISK);
    e.have = 0;
  }
  if (sink && !feed_kept(out.fd, e.have, sink)) return e.error = errno, done(FETCH_DISK);
  if (e.have == max) return done(FETCH_WHOLE);
  if (lseek(out.fd, e.have, SEEK_SET) < 0) return e.error = errno, done(FETCH_DISK);

  // Everything the child needs is made before the fork.
  char from[32], cap[32];
  snprintf(from, sizeof from, "%lld", e.have);
  snprintf(cap, sizeof cap, "%lld", max - e.have);  // a continued answer holds what is left
  const char *proto = strncmp(url, "https://", 8) == 0 ? "=https" : "=http";
  const char *argv[] = {"curl", "-fsSL", "--proto", proto, "--proto-redir", "=https",
                        "--max-redirs", "5", "--connect-timeout", CONNECT_SECONDS,
                        "--max-filesize", cap, "-H", "User-Agent: lmrk-launcher",
                        "-C", from, "--", url, nullptr};
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return e.error = errno, done(FETCH_BROKE);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    e.error = errno;
    close(pipefd[0]);
    close(pipefd[1]);
    return done(FETCH_BROKE);
  }
  if (pid == 0) {
    // curl ends with its caller, so a new run never shares the file with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    dup2(pipefd[1], 1);
    if (log_fd >= 0) dup2(log_fd, 2);
    execvp("curl", (char *const *)argv);
    _exit(CURL_NOT_RUN);
  }
  close(pipefd[1]);
  // Room for curl to go on receiving while this side writes and hashes a
  // block; without it curl waits on every 64 KiB.
  (void)fcntl(pipefd[0], F_SETPIPE_SZ, (int)PIPE_ROOM);
  unsigned char *buf = (unsigned char *)malloc(CHUNK);
  int too_much = 0, too_slow = 0, stopped = 0;
  if (!buf) {
    e.error = ENOMEM;
    kill(pid, SIGKILL);
  }
  long rate, window;
  rate_rule(&rate, &window);
  long long window_have = e.have, window_end = now_ms() + window * 1000;
  while (buf) {
    long long left = window_end - now_ms();
    if (left <= 0) {
      if (e.have - window_have < (long long)rate * window) {
        too_slow = 1;
        kill(pid, SIGKILL);
        break;
      }
      window_have = e.have;
      window_end += window * 1000;
      continue;
    }
    struct pollfd wait_in[2] = {{pipefd[0], POLLIN, 0}, {stop_fd, POLLIN, 0}};
    int ready = poll(wait_in, stop_fd >= 0 ? 2 : 1, (int)left);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (stop_fd >= 0 && (wait_in[1].revents & POLLIN)) {
      stopped = 1;
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(pipefd[0], buf, CHUNK);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (e.have + n > max) {
      too_much = 1;
      n = (ssize_t)(max - e.have);
    }
    for (ssize_t w = 0; w < n;) {
      ssize_t k = write(out.fd, buf + w, (size_t)(n - w));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        e.error = k == 0 ? ENOSPC : errno;
        break;
      }
      if (sink) sink->bytes(buf + w, (size_t)k, sink->ctx);
      w += k;
      e.have += k;
    }
    if (progress) progress(e.have, ctx);
    if (too_much || e.error) {
      kill(pid, SIGKILL);
      break;
    }
  }
  free(buf);
  close(pipefd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  e.curl = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (e.error) return done(FETCH_DISK);
  if (too_slow) return done(FETCH_SLOW);
  if (stopped) return done(FETCH_STOPPED);
  // 63: the answer announced more than is left to fetch.
  if (too_much || e.curl == 63) {
    unlink(path);
    return done(FETCH_TOO_MUCH);
  }
  if (e.curl == 33) {
    // The server will not continue a transfer: the next try starts over.
    if (ftruncate(out.fd, 0) == 0) e.have = 0;
    return done(FETCH_BROKE);
  }
  if (e.curl != 0 || e.have != max) return done(FETCH_BROKE);
  if (fdatasync(out.fd) != 0) return e.error = errno, done(FETCH_DISK);
  return done(FETCH_WHOLE);
}
