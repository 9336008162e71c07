// child_proc: the child program of the process tests. Each argument is one
// step, done in order:
//   out:TEXT   write TEXT to standard output (\n, \r, \t and \\ understood)
//   err:TEXT   write TEXT to standard error
//   sleep:MS   sleep MS milliseconds
//   spin:MS    keep a core busy for MS milliseconds
//   flood:N    write N letters x without a line feed
//   noise:N    write N bytes of every value 0..255 in turn
//   env:NAME   write the value of NAME (or "(unset)") and a line feed
//   pwd        write the current folder and a line feed
//   xfsz       write "xfsz=default" or "xfsz=changed" (SIGXFSZ disposition)
//   close      close standard output and standard error
//   exit:N     exit with status N
//   kill:SIG   end by signal SIG
// Without an exit step it exits with 0.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void put(int fd, const char *s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= (size_t)w;
  }
}

static void put_escaped(int fd, const char *s) {
  char one[2];
  for (; *s; s++) {
    one[0] = *s;
    if (s[0] == '\\' && s[1]) {
      s++;
      one[0] = *s == 'n' ? '\n' : *s == 'r' ? '\r' : *s == 't' ? '\t' : *s;
    }
    put(fd, one, 1);
  }
}

static void put_line(const char *s) {
  put(1, s, strlen(s));
  put(1, "\n", 1);
}

int main(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!strncmp(a, "out:", 4)) {
      put_escaped(1, a + 4);
    } else if (!strncmp(a, "err:", 4)) {
      put_escaped(2, a + 4);
    } else if (!strncmp(a, "sleep:", 6)) {
      long ms = atol(a + 6);
      struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
      nanosleep(&t, nullptr);
    } else if (!strncmp(a, "spin:", 5)) {
      struct timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      const long long until = t.tv_sec * 1000LL + t.tv_nsec / 1000000 + atol(a + 5);
      // volatile: the loop's work must not be optimised away.
      for (volatile unsigned n = 0;;) {
        unsigned was = n;
        n = was + 1;
        if (was % 65536) continue;
        clock_gettime(CLOCK_MONOTONIC, &t);
        if (t.tv_sec * 1000LL + t.tv_nsec / 1000000 >= until) break;
      }
    } else if (!strncmp(a, "flood:", 6) || !strncmp(a, "noise:", 6)) {
      long n = atol(a + 6);
      char block[4096];
      for (int k = 0; k < (int)sizeof block; k++) block[k] = a[0] == 'f' ? 'x' : (char)k;
      for (; n > 0; n -= (long)sizeof block) put(1, block, n < (long)sizeof block ? (size_t)n : sizeof block);
    } else if (!strncmp(a, "env:", 4)) {
      const char *v = getenv(a + 4);
      put_line(v ? v : "(unset)");
    } else if (!strcmp(a, "pwd")) {
      char cwd[4096];
      put_line(getcwd(cwd, sizeof cwd) ? cwd : "(none)");
    } else if (!strcmp(a, "xfsz")) {
      struct sigaction sa;
      sigaction(SIGXFSZ, nullptr, &sa);
      put_line(sa.sa_handler == SIG_DFL ? "xfsz=default" : "xfsz=changed");
    } else if (!strcmp(a, "close")) {
      close(1);
      close(2);
    } else if (!strncmp(a, "exit:", 5)) {
      return atoi(a + 5);
    } else if (!strncmp(a, "kill:", 5)) {
      signal(atoi(a + 5), SIG_DFL);
      raise(atoi(a + 5));
    }
  }
  return 0;
}
