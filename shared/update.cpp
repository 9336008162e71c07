// update: the order of release tags, by which the launcher's news, status
// rules and updates tell which version is newer. The updates themselves are
// the launcher's (lnch_update) and the port's build script's. Pure
// functions, any thread.
#include "update.h"

#include <stdio.h>
#include <string.h>

// ------------------------------------------------------------ [constants] --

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
