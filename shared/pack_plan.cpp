// pack_plan: the HD pack's plan, written by the launcher and read by the
// port's HD pack tool. The reader takes nothing on trust: every line is
// bounded, every number range-checked and every address passed through the
// same rule as the update's assets, so a plan the tool reads can at worst
// name files the port's signature check will then refuse. Any thread.
#include "pack_plan.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "asset_url.h"
#include "minisig.h"

// ------------------------------------------------------------ [constants] --

static constexpr long long SIZE_LIMIT = 9007199254740992LL;  // 2^53, as the list's JSON gives sizes
static constexpr size_t LINE_LIMIT = 4096;                   // longest line of a plan

// -------------------------------------------------------------- [helpers] --

// The next blank-separated word of *s (at most size - 1 characters) into
// out; *s moves past it. 0 when there is none or it is too long.
static int word(const char **s, char *out, size_t size) {
  const char *p = *s;
  while (*p == ' ') p++;
  size_t n = strcspn(p, " ");
  if (n == 0 || n >= size) return 0;
  memcpy(out, p, n);
  out[n] = '\0';
  *s = p + n;
  return 1;
}

// A decimal count from 1 to limit, digits only. 1 read.
static int count(const char *w, long long limit, long long *out) {
  if (!*w || strlen(w) > 16) return 0;
  long long v = 0;
  for (const char *c = w; *c; c++) {
    if (*c < '0' || *c > '9') return 0;
    v = v * 10 + (*c - '0');
  }
  if (v < 1 || v > limit) return 0;
  *out = v;
  return 1;
}

// "sha256:" and 64 lower- or upper-case hex digits into 32 bytes. 1 read.
static int digest(const char *w, unsigned char out[32]) {
  if (strncmp(w, "sha256:", 7) != 0 || strlen(w) != 7 + 64) return 0;
  for (int i = 0; i < 32; i++) {
    int v = 0;
    for (int k = 0; k < 2; k++) {
      char c = w[7 + 2 * i + k];
      int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return 0;
      v = v * 16 + d;
    }
    out[i] = (unsigned char)v;
  }
  return 1;
}

// One "part" line's fields (after the word) into *p. 1 read.
static int part_line(const char *s, PackPart *p) {
  char w[1100];
  long long n = 0;
  if (!word(&s, w, sizeof w) || !count(w, SIZE_LIMIT, &p->size)) return 0;
  if (!word(&s, w, sizeof w)) return 0;
  if (strcmp(w, "-") != 0) {
    if (!digest(w, p->sha256)) return 0;
    p->has_digest = 1;
  }
  if (!word(&s, p->url, sizeof p->url) || !asset_url_allowed(p->url)) return 0;
  if (!word(&s, w, sizeof w) || !count(w, (long long)MINISIG_FILE_MAX, &n)) return 0;
  p->sig_size = n;
  if (!word(&s, p->sig_url, sizeof p->sig_url) || !asset_url_allowed(p->sig_url)) return 0;
  while (*s == ' ') s++;
  return *s == '\0';
}

// A decimal number from 1 to limit with no sign and no leading zero: the
// whole of w up to end (null: up to its NUL). 1 read.
static int plain(const char *w, const char *end, long long limit, int *out) {
  if (!end) end = w + strlen(w);
  if (end == w || end - w > 10 || *w == '0') return 0;
  long long v = 0;
  for (const char *c = w; c < end; c++) {
    if (*c < '0' || *c > '9') return 0;
    v = v * 10 + (*c - '0');
  }
  if (v > limit) return 0;
  *out = (int)v;
  return 1;
}

// ----------------------------------------------------------------- [plan] --

int pack_plan_parse(const char *text, size_t len, PackPlan *out) {
  *out = PackPlan{};
  if (!text || len > PACK_PLAN_MAX) return 0;
  char line[LINE_LIMIT + 1];
  size_t pos = 0;
  int ok = 1;
  while (ok && pos < len) {
    const char *s = text + pos;
    const char *nl = (const char *)memchr(s, '\n', len - pos);
    size_t n = nl ? (size_t)(nl - s) : len - pos;
    pos += n + (nl ? 1 : 0);
    if (n > 0 && s[n - 1] == '\r') n--;
    if (n > LINE_LIMIT || memchr(s, '\0', n)) { ok = 0; break; }
    memcpy(line, s, n);
    line[n] = '\0';
    const char *rest = line;
    char key[16];
    long long v = 0;
    if (n == 0) continue;  // a blank line, such as one at the very end
    if (!word(&rest, key, sizeof key)) { ok = 0; break; }
    if (strcmp(key, "hd-pack") == 0) {
      char w[24];
      ok = out->number == 0 && word(&rest, w, sizeof w) && count(w, 999999999, &v) &&
           *rest == '\0';
      out->number = (int)v;
    } else if (strcmp(key, "part") == 0) {
      ok = out->parts < PACK_PARTS_MAX && part_line(rest, &out->part[out->parts]);
      out->parts++;
    } else {
      ok = 0;
    }
  }
  if (!ok || out->number == 0 || out->parts == 0) {
    *out = PackPlan{};
    return 0;
  }
  return 1;
}

long pack_plan_format(const PackPlan *plan, char *buf, size_t size) {
  if (size == 0) return -1;
  size_t at = 0;
  int n = snprintf(buf, size, "hd-pack %d\n", plan->number);
  if (n < 0 || (size_t)n >= size) { buf[0] = '\0'; return -1; }
  at = (size_t)n;
  for (int i = 0; i < plan->parts && i < PACK_PARTS_MAX; i++) {
    const PackPart *p = &plan->part[i];
    char hex[8 + 64] = "-";
    if (p->has_digest) {
      strcpy(hex, "sha256:");
      for (int k = 0; k < 32; k++) snprintf(hex + 7 + 2 * k, 3, "%02x", p->sha256[k]);
    }
    n = snprintf(buf + at, size - at, "part %lld %s %s %lld %s\n", p->size, hex, p->url,
                 p->sig_size, p->sig_url);
    if (n < 0 || (size_t)n >= size - at) { buf[0] = '\0'; return -1; }
    at += (size_t)n;
  }
  return (long)at;
}

int pack_part_name(const Minisig *sig, PackPartName *out) {
  *out = PackPartName{};
  char n[16], k[16];
  PackPartName v{};
  const char *slash;
  if (!minisig_comment_word(sig, "hd-pack:", n, sizeof n) ||
      !minisig_comment_word(sig, "part:", k, sizeof k) || !(slash = strchr(k, '/')) ||
      !plain(n, nullptr, 999999999, &v.number) || !plain(k, slash, PACK_PARTS_MAX, &v.part) ||
      !plain(slash + 1, nullptr, PACK_PARTS_MAX, &v.parts) || v.part > v.parts)
    return 0;
  *out = v;
  return 1;
}

long long pack_plan_room(const PackPlan *plan) {
  if (!plan || plan->parts < 1) return 0;
  long long need = PACK_ROOM_SLACK;
  for (int k = 0; k < plan->parts && k < PACK_PARTS_MAX; k++) need += 2 * plan->part[k].size;
  return need;
}
