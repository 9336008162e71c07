// lnch_releases: the release list of a run, from releases.json or from curl;
// see lnch_releases.h. Work thread only: curl's reply is read line by line
// into one static buffer, and the wait for it wakes when the window closes
// (g_cancel_fd, lnch_run.h). g_m is never touched here.
//
// Index:
//   [constants]  the address, the time limit, the sizes
//   [file]       releases.json of LMRK_UPDATE_SOURCE
//   [curl]       reply_read, the list from the service
//   [public]     releases_fetch
#include "lnch_releases.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fetch.h"
#include "files.h"
#include "lnch_news.h"
#include "lnch_run.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr const char *RELEASES_URL =
    LMRK_RELEASES_API "/repos/" LMRK_OWNER "/" LMRK_REPO "/releases?per_page=10";
// The longest wait for the release list, in whole seconds; LMRK_CURL_SECONDS
// may ask for less (a test of a server that never answers), never more.
constexpr long CURL_SECONDS_MAX = 15;
constexpr size_t RELEASES_FILE_MAX = 1048575;     // releases.json read at most
constexpr size_t REPLY_START = 65536;             // first size of curl's reply buffer
constexpr size_t REPLY_GROW_LIMIT = 4u << 20;     // no doubling beyond this size

static char line[65536];  // one line of curl's reply; work thread

// ----------------------------------------------------------------- [file] --

// releases.json of the folder named by LMRK_UPDATE_SOURCE; null when absent.
static char *releases_from_file(const char *folder) {
  char path[PATH_MAX];
  if ((size_t)snprintf(path, sizeof path, "%s/releases.json", folder) >= sizeof path) {
    fputs("launcher: LMRK_UPDATE_SOURCE is too long to be a folder\n", stderr);
    return nullptr;  // never a cut path, which would name another folder
  }
  char *text = (char *)malloc(RELEASES_FILE_MAX + 1);
  if (text && file_read_start(path, text, RELEASES_FILE_MAX + 1) < 0) {
    free(text);
    return nullptr;
  }
  return text;
}

// ----------------------------------------------------------------- [curl] --

// Appends n bytes and, unless the line was only a piece of a longer one, a
// line feed. 0 when the reply grew too large or memory ran out.
static int reply_append(char **text, size_t *len, size_t *cap, const char *s, size_t n, int nl) {
  if (*len + n + 2 > *cap) {
    if (*cap > REPLY_GROW_LIMIT) return 0;
    char *bigger = (char *)realloc(*text, *cap * 2);
    if (!bigger) return 0;
    *text = bigger;
    *cap *= 2;
  }
  memcpy(*text + *len, s, n);
  *len += n;
  if (nl) (*text)[(*len)++] = '\n';
  return 1;
}

char *reply_read(Proc *p) {
  size_t cap = REPLY_START, len = 0;
  char *text = (char *)malloc(cap);
  if (!text) return nullptr;
  int r;
  while ((r = proc_wait_line(p, line, sizeof line, g_cancel_fd)) == 1) {
    size_t n = strlen(line);
    // A piece of a line longer than the pipe buffer: the JSON goes on in the
    // next piece, and a line feed put here could split a tag or a key.
    int whole = n != (size_t)PROC_BUF;
    if (!reply_append(&text, &len, &cap, line, n, whole)) {
      free(text);
      return nullptr;
    }
  }
  if (r == 0) {  // the window closed: the list no longer matters
    free(text);
    return nullptr;
  }
  text[len] = 0;
  return text;
}

// The release list from the service through curl; null on any failure,
// *no_curl then 1 when curl itself could not be run.
static char *releases_from_curl(int *no_curl) {
  long limit = CURL_SECONDS_MAX;
  const char *asked = getenv("LMRK_CURL_SECONDS");
  if (asked && *asked) {
    char *end = nullptr;
    long n = strtol(asked, &end, 10);
    if (*end == 0 && n >= 1 && n < CURL_SECONDS_MAX) limit = n;
  }
  char seconds[8];
  snprintf(seconds, sizeof seconds, "%ld", limit);
  char *argv[] = {(char *)"curl", (char *)"-fsSL", (char *)"--max-time", seconds,
                  (char *)"-H", (char *)"User-Agent: lmrk-launcher", (char *)RELEASES_URL,
                  nullptr};
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) return nullptr;
  char *text = reply_read(p);
  if (!text) proc_stop(p);  // not read to its end: nothing may run on or linger
  int code = proc_exit_code(p);
  proc_free(p);
  if (code != 0) {
    // The child's own status when its exec failed, never curl's.
    *no_curl = code == CURL_NOT_RUN;
    free(text);
    return nullptr;
  }
  return text;
}

// --------------------------------------------------------------- [public] --

int releases_fetch(const char *notes_lang, int updates, ReleaseList *out) {
  memset((void *)out, 0, sizeof *out);
  const char *src = getenv("LMRK_UPDATE_SOURCE");
  char *text = (src && *src) ? releases_from_file(src) : releases_from_curl(&out->no_curl);
  if (!text) return 0;
  int n = news_from_github(text, strlen(text), out->news, 3);
  if (updates) {
    UpdateAsset *asset = &out->asset;
    if (assets_latest(text, strlen(text), asset) == ASSETS_UNSIGNED) {
      text_copy(out->unsigned_tag, sizeof asset->tag, asset->tag);
      *asset = UpdateAsset{};
    }
    out->has_pack = assets_pack(text, strlen(text), &out->plan);
  }
  free(text);
  if (n <= 0) return 0;
  news_titles_from_notes(out->news, n, notes_lang);
  out->news_count = n;
  return 1;
}
