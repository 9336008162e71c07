// update: the version order of release tags and the update hooks that the
// game and the launcher share. Updating is a Windows feature of the port, so
// the hooks here only say so; the version order is real (status rules, news,
// local notes). Pure functions, any thread.
#include "update.h"

#include <stdio.h>
#include <string.h>

// ------------------------------------------------------------ [constants] --

// What the hooks answer on this system.
static constexpr char WINDOWS_ONLY[] = "updating from the game works on Windows";
static constexpr char HTTPS_WINDOWS_ONLY[] = "Windows only";

// Caps on the parts of a key, so that the sum stays inside signed 64 bits:
// 9e10 * 1e8 + 1e12 * 1e5 + 1e16 < 9.3e18. No real tag comes near them.
static constexpr long long MAJOR_CAP = 90000000000LL;
static constexpr long long MINOR_CAP = 1000000000000LL;
static constexpr long long NIGHTLY_CAP = 10000000000000000LL;

// -------------------------------------------------------------- [helpers] --

// The decimal digits at *p (none reads as 0), held at cap; *p moves past them.
static long long read_digits(const char **p, long long cap) {
  long long v = 0;
  for (; **p >= '0' && **p <= '9'; (*p)++)
    if (v <= cap) v = v * 10 + (**p - '0');
  return v < cap ? v : cap;
}

// Puts text into msg, cut to size - 1 and terminated; nothing when no room.
static void put_message(char *msg, size_t size, const char *text) {
  if (msg && size > 0) snprintf(msg, size, "%s", text);
}

// -------------------------------------------------------- [version order] --

long long version_key(const char *tag) {
  if (!tag || (tag[0] != 'v' && tag[0] != 'V')) return -1;
  const char *p = tag + 1;
  long long major = read_digits(&p, MAJOR_CAP);
  // Majors up to 25 are lifted above every larger major.
  if (major <= 25) major += 1000;
  long long minor = 0;
  if (*p == '.') {
    p++;
    minor = read_digits(&p, MINOR_CAP);
  }
  long long nightly = 9999;
  if (const char *n = strstr(tag, "nightly")) {
    p = n + 7;
    nightly = read_digits(&p, NIGHTLY_CAP);
  }
  return major * 100000000LL + minor * 100000LL + nightly;
}

int update_newer(const char *a, const char *b) { return version_key(a) > version_key(b); }

// --------------------------------------------------------- [update hooks] --

void update_check_now(UpdateCheck *out) {
  if (!out) return;
  *out = UpdateCheck{};
  put_message(out->message, sizeof out->message, WINDOWS_ONLY);
}

void update_check_async(void) {}

int update_poll(void) { return 0; }

const char *update_project_dir(void) { return nullptr; }

int update_install(const char *, const char *, char *msg, size_t size) {
  put_message(msg, size, WINDOWS_ONLY);
  return 0;
}

int update_https_get(const char *, const char *, unsigned char **data, size_t *data_len, size_t,
                     char *msg, size_t size) {
  if (data) *data = nullptr;
  if (data_len) *data_len = 0;
  put_message(msg, size, HTTPS_WINDOWS_ONLY);
  return 0;
}

int update_download(const char *, const char *, void (*)(long long, long long), char *msg,
                    size_t size) {
  put_message(msg, size, WINDOWS_ONLY);
  return 0;
}

const char *update_rollback_bat(void) { return ""; }
