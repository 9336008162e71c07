// lnch_update: check, download and verification of an update, on the work
// thread. The transfer is a real curl writing the part file itself (it
// continues a part with a range request), bounded three ways: an answer
// whose Content-Length is larger than the asset is refused before a byte is
// read (--max-filesize), no file curl writes may grow past the asset's size
// (a file-size limit on the child), and a stalled transfer gives up. curl
// ends with the launcher, so a new start never shares the part file with a
// leftover transfer. Nothing reaches ../update/download.zip unverified.
#include "lnch_update.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <SDL.h>

#include "files.h"
#include "lnch_proc.h"
#include "lnch_work.h"
#include "minisig.h"

// -------------------------------------------------------------- constants --

static constexpr const char *STALL_SECONDS = "30";   // below 1 byte/s this long: give up
static constexpr const char *CONNECT_SECONDS = "20";
static constexpr Uint32 PROGRESS_EVERY_MS = 250;      // at most 4 redraws a second
static constexpr Uint32 POLL_MS = 10;
static constexpr long long SPACE_MARGIN = 1 << 20;    // left free beside the download

// ---------------------------------------------------------------- helpers --

static long long file_size(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

// curl's common arguments for url into argv (which has room for 24), with
// the protocols the address allows and redirections to https only.
static int curl_args(char *argv[24], const char *url, char max[32]) {
  int n = 0;
  argv[n++] = (char *)"curl";
  argv[n++] = (char *)"-fsL";
  argv[n++] = (char *)"--proto";
  argv[n++] = (char *)(strncmp(url, "https://", 8) == 0 ? "=https" : "=http");
  argv[n++] = (char *)"--proto-redir";
  argv[n++] = (char *)"=https";
  argv[n++] = (char *)"--connect-timeout";
  argv[n++] = (char *)CONNECT_SECONDS;
  argv[n++] = (char *)"--speed-limit";
  argv[n++] = (char *)"1";
  argv[n++] = (char *)"--speed-time";
  argv[n++] = (char *)STALL_SECONDS;
  argv[n++] = (char *)"--max-filesize";
  argv[n++] = max;
  argv[n++] = (char *)"-H";
  argv[n++] = (char *)"User-Agent: lmrk-launcher";
  return n;
}

// The signature file of a into sig (MINISIG_FILE_MAX bytes). Its length, or
// -1 when it could not be had.
static long fetch_signature(const UpdateAsset *a, char *sig) {
  if (a->sig_size > (long long)MINISIG_FILE_MAX) return -1;
  char *argv[24], max[32];
  snprintf(max, sizeof max, "%lld", a->sig_size);
  int n = curl_args(argv, a->sig_url, max);
  argv[n++] = (char *)"--";
  argv[n++] = (char *)a->sig_url;
  argv[n] = nullptr;
  ProcBounds bounds = {1, 0};
  Proc *p = proc_start(argv, nullptr, nullptr, &bounds);
  if (!p) return -1;
  char *text = reply_read(p);
  if (!text) proc_stop(p);
  int code = proc_exit_code(p);
  proc_free(p);
  long len = text ? (long)strlen(text) : -1;
  if (code != 0 || len < 0 || len > (long)MINISIG_FILE_MAX - 1) {
    fprintf(stderr, "launcher: the update's signature could not be fetched (curl %d)\n", code);
    len = -1;
  }
  if (len >= 0) memcpy(sig, text, (size_t)len + 1);
  free(text);
  return len;
}

// -------------------------------------------------------------- set aside --

void update_aside_tag(char out[32]) {
  if (file_read_start(UPDATE_ASIDE, out, 32) <= 0) out[0] = 0;
  out[strcspn(out, "\r\n")] = 0;
}

void update_aside_forget(void) { remove(UPDATE_ASIDE); }

// ----------------------------------------------------------------- verify --

int update_verify(const char *path, const UpdateAsset *a, const char *sig_text, size_t sig_len,
                  const char *key_text, size_t key_len, const char **why) {
  MinisigKey key;
  static thread_local Minisig sig;
  *why = nullptr;
  if (!minisig_key_parse(key_text, key_len, &key)) *why = "the port's key cannot be read";
  else if (!minisig_parse(sig_text, sig_len, &sig)) *why = "the signature file cannot be read";
  if (*why) return 0;
  Fd fd(file_open(path));
  struct stat st;
  if (fd.fd < 0 || fstat(fd.fd, &st) != 0) *why = "the download cannot be read";
  else if ((long long)st.st_size != a->size) *why = "the size is not the release's";
  if (*why) return 0;
  unsigned char sha[32];
  // The digest costs a second hash of every byte: only when there is one to match.
  switch (minisig_check(&key, &sig, fd.fd, a->has_digest ? sha : nullptr)) {
    case MINISIG_OK: break;
    case MINISIG_OTHER_KEY: *why = "signed with another key"; return 0;
    case MINISIG_BAD_FILE: *why = "the signature does not match the file"; return 0;
    case MINISIG_BAD_COMMENT: *why = "the trusted comment was altered"; return 0;
    default: *why = "the download cannot be read"; return 0;
  }
  char version[32];
  if (!minisig_comment_word(&sig, "version:", version, sizeof version) ||
      strcmp(version, a->tag) != 0) {
    *why = "signed for another version";
    return 0;
  }
  if (a->has_digest && memcmp(sha, a->sha256, 32) != 0) {
    *why = "the digest is not the release's";
    return 0;
  }
  return 1;
}

// ----------------------------------------------------------------- public --

int update_fetch(const UpdateAsset *a, void (*progress)(long long, long long), long long *need) {
  *need = 0;
  (void)mkdir("../update", 0755);
  long long have = file_size(UPDATE_PART);
  if (have > a->size) {
    remove(UPDATE_PART);
    have = -1;
  }
  if (have < 0) have = 0;
  struct statvfs vfs;
  if (statvfs("../update", &vfs) == 0) {
    long long free_bytes = (long long)vfs.f_bavail * (long long)vfs.f_frsize;
    long long want = a->size - have + SPACE_MARGIN;
    if (free_bytes < want) {
      *need = want - free_bytes;
      return FETCH_NO_SPACE;
    }
  }
  static char sig[MINISIG_FILE_MAX];  // work thread only
  long sig_len = fetch_signature(a, sig);
  if (sig_len < 0) return FETCH_FAILED;

  if (have < a->size) {
    char *argv[24], max[32];
    // A continued answer holds what is left; a whole one, all of it.
    snprintf(max, sizeof max, "%lld", a->size - (have > 0 ? have : 0));
    int n = curl_args(argv, a->zip_url, max);
    if (have > 0) {
      argv[n++] = (char *)"-C";
      argv[n++] = (char *)"-";
    }
    argv[n++] = (char *)"-o";
    argv[n++] = (char *)UPDATE_PART;
    argv[n++] = (char *)"--";
    argv[n++] = (char *)a->zip_url;
    argv[n] = nullptr;
    ProcBounds bounds = {1, a->size};
    Proc *p = proc_start(argv, nullptr, nullptr, &bounds);
    if (!p) return FETCH_FAILED;
    char line[512];
    Uint32 shown = 0;
    int r;
    while ((r = proc_read_line(p, line, sizeof line)) >= 0) {
      if (r == 1) continue;
      Uint32 now = SDL_GetTicks();
      if (progress && (shown == 0 || now - shown >= PROGRESS_EVERY_MS)) {
        shown = now ? now : 1;
        long long got = file_size(UPDATE_PART);
        progress(got > 0 ? got : 0, a->size);
      }
      SDL_Delay(POLL_MS);
    }
    int code = proc_exit_code(p);
    proc_free(p);
    long long got = file_size(UPDATE_PART);
    // 63: the answer announced more than the asset. A transfer that ended
    // in a failure with the whole size on disk was stopped by the file-size
    // limit: the server sent more than it should.
    if (code == 63 || got > a->size || (code != 0 && got == a->size)) {
      fprintf(stderr, "launcher: update refused: the server sent more than %lld bytes\n",
              a->size);
      remove(UPDATE_PART);
      return FETCH_REFUSED;
    }
    if (code != 0 && got < a->size) {
      fprintf(stderr, "launcher: update download stopped (curl %d); it goes on next time\n",
              code);
      // A range the server would not give: start again from zero next time.
      if (code == 33) remove(UPDATE_PART);
      return FETCH_FAILED;
    }
    if (progress) progress(got > 0 ? got : 0, a->size);
  }

  char *key = nullptr;
  size_t key_len = 0;
  const char *why = "the port's key cannot be read";
  int ok = file_read_all(UPDATE_KEY, MINISIG_FILE_MAX, &key, &key_len) == 1 &&
           update_verify(UPDATE_PART, a, sig, (size_t)sig_len, key, key_len, &why);
  free(key);
  if (!ok) {
    fprintf(stderr, "launcher: update %s refused: %s\n", a->tag, why);
    remove(UPDATE_PART);
    return FETCH_REFUSED;
  }
  char tag[40];
  int n = snprintf(tag, sizeof tag, "%s\n", a->tag);
  if (!file_write(UPDATE_TAG, tag, (size_t)n) || rename(UPDATE_PART, UPDATE_ZIP) != 0) {
    fprintf(stderr, "launcher: the update could not be put in place: %s\n", strerror(errno));
    return FETCH_FAILED;
  }
  return FETCH_DONE;
}
