// fetch: a URL into a file through curl, resumable and bounded. See fetch.h.
#include "fetch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"

// ------------------------------------------------------------ [constants] --

static constexpr const char *STALL_SECONDS = "30";  // below 1 byte/s this long: give up
static constexpr const char *CONNECT_SECONDS = "20";
static constexpr size_t CHUNK = 1 << 17;             // read from curl at once

// --------------------------------------------------------------- [public] --

int fetch_url(const char *url, const char *path, long long max,
              void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
              FetchEnd *end) {
  FetchEnd e{0, 0, 0};
  auto done = [&](int r) {
    if (end) *end = e;
    return r;
  };
  Fd out(open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  struct stat st;
  if (out.fd < 0 || fstat(out.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    e.error = out.fd < 0 ? errno : EINVAL;
    return done(FETCH_DISK);
  }
  e.have = st.st_size;
  if (e.have > max) {  // not the file that is wanted: start again
    if (ftruncate(out.fd, 0) != 0) return e.error = errno, done(FETCH_DISK);
    e.have = 0;
  }
  if (e.have == max) return done(FETCH_WHOLE);
  if (lseek(out.fd, e.have, SEEK_SET) < 0) return e.error = errno, done(FETCH_DISK);

  // Everything the child needs is made before the fork.
  char from[32], cap[32];
  snprintf(from, sizeof from, "%lld", e.have);
  snprintf(cap, sizeof cap, "%lld", max - e.have);  // a continued answer holds what is left
  const char *proto = strncmp(url, "https://", 8) == 0 ? "=https" : "=http";
  const char *argv[] = {"curl", "-fsSL", "--proto", proto, "--proto-redir", "=https",
                        "--max-redirs", "5", "--connect-timeout", CONNECT_SECONDS,
                        "--speed-limit", "1", "--speed-time", STALL_SECONDS,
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
  unsigned char *buf = (unsigned char *)malloc(CHUNK);
  int too_much = 0;
  if (!buf) {
    e.error = ENOMEM;
    kill(pid, SIGKILL);
  }
  while (buf) {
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
