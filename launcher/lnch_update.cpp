// lnch_update: check, download and verification of an update, on the work
// thread. The transfer is the project's one download (fetch_url): a real
// curl continuing a part with a range request, never writing past the
// asset's size, refusing an answer that announces more, giving up on a
// stalled transfer, and ending with the launcher, so a new start never
// shares the part file with a leftover transfer. Nothing reaches
// ../update/download.zip unverified.
#include "lnch_update.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include "fetch.h"
#include "files.h"
#include "minisig.h"
#include "signed_file.h"

// ------------------------------------------------------------ [constants] --

static constexpr Uint32 PROGRESS_EVERY_MS = 250;      // at most 4 redraws a second
static constexpr long long SPACE_MARGIN = 1 << 20;    // left free beside the download
static constexpr size_t PART_NOTE_MAX = 160;          // "<size> <digest> <tag>\n" fits

// -------------------------------------------------------------- [helpers] --

// The size of a regular file of ours at path; -1 when there is none (and
// whatever else was there is gone: file_own_regular).
static long long file_size(const char *path) {
  struct stat st;
  return file_own_regular(path) && lstat(path, &st) == 0 ? (long long)st.st_size : -1;
}

// The signature file of a into sig (MINISIG_FILE_MAX bytes), fetched anew
// each time beside the part. Its length, or -1 when it could not be had
// (e.curl says how curl ended).
static long fetch_signature(const UpdateAsset *a, char *sig, FetchEnd &e) {
  e = FetchEnd{0, 0, 0};
  if (a->sig_size > (long long)MINISIG_FILE_MAX - 1) return -1;
  file_remove_any(UPDATE_SIG);
  int r = fetch_url(a->sig_url, UPDATE_SIG, a->sig_size, nullptr, nullptr, -1, &e);
  long len = -1;
  if (r == FETCH_WHOLE) {
    Fd f(file_open_own(UPDATE_SIG, O_RDONLY));
    len = f.fd < 0 ? -1 : file_read_at(f.fd, sig, MINISIG_FILE_MAX - 1, 0);
    if (len >= 0) sig[len] = 0;
  }
  file_remove_any(UPDATE_SIG);
  if (len < 0)
    fprintf(stderr, "launcher: the update's signature could not be fetched (curl %d)\n", e.curl);
  return len;
}

// ------------------------------------------------------------ [set aside] --

void update_own_line(const char *path, char out[32]) {
  Fd f(file_open_own(path, O_RDONLY));
  long n = f.fd < 0 ? -1 : file_read_at(f.fd, out, 31, 0);
  out[n > 0 ? n : 0] = 0;
  out[strcspn(out, "\r\n")] = 0;
}

void update_aside_tag(char out[32]) { update_own_line(UPDATE_ASIDE, out); }

void update_aside_forget(void) { file_remove_any(UPDATE_ASIDE); }

int update_aside_retry(void) {
  char note[96];
  Fd f(file_open_own(UPDATE_ASIDE, O_RDONLY));
  long n = f.fd < 0 ? -1 : file_read_at(f.fd, note, sizeof note - 1, 0);
  note[n > 0 ? n : 0] = 0;
  // "<tag>\ntool <program>": set aside for want of a program, its zip kept.
  char *nl = strchr(note, '\n');
  size_t tag_len = nl ? (size_t)(nl - note) : 0;
  int kept = nl && tag_len > 0 && tag_len < 32 && strncmp(nl + 1, "tool ", 5) == 0 &&
             file_own_regular(UPDATE_ASIDE_ZIP) && !file_own_regular(UPDATE_ZIP);
  if (kept) {
    // The tag first: a zip in place is applied as the update its tag names.
    file_own_regular(UPDATE_TAG);
    kept = file_write(UPDATE_TAG, note, tag_len + 1) && rename(UPDATE_ASIDE_ZIP, UPDATE_ZIP) == 0;
    if (!kept) file_remove_any(UPDATE_TAG);
  }
  update_aside_forget();
  return kept;
}

// The download's progress, passed on at most 4 times a second.
struct UpdateProgress {
  void (*to)(long long have, long long size);
  long long size;
  Uint32 shown;  // when it was last passed on, 0 never
};
static void on_fetch(long long have, void *ctx) {
  UpdateProgress *p = (UpdateProgress *)ctx;
  Uint32 now = SDL_GetTicks();
  if (!p->to || (p->shown != 0 && now - p->shown < PROGRESS_EVERY_MS)) return;
  p->shown = now ? now : 1;
  p->to(have, p->size);
}

// ------------------------------------------------------------ [part note] --

// 1 when the note n names the release of a: its tag, size and digest.
static int part_of_release(const PartOf *n, const UpdateAsset *a) {
  return strcmp(n->tag, a->tag) == 0 && n->size == a->size && n->has_digest == a->has_digest &&
         (!a->has_digest || memcmp(n->sha256, a->sha256, 32) == 0);
}

// Starts the part again unless its note says it is a part of a, and notes a
// for the part to come. The part goes before the note is written, so that a
// note never stands beside the bytes of another release.
static void part_keep_only_of(const UpdateAsset *a) {
  char had[PART_NOTE_MAX];
  Fd f(file_open_own(UPDATE_PART_OF, O_RDONLY));
  long got = f.fd < 0 ? -1 : file_read_at(f.fd, had, sizeof had, 0);
  PartOf of;
  if (got > 0 && update_part_of_parse(had, (size_t)got, &of) && part_of_release(&of, a)) return;
  file_remove_any(UPDATE_PART);
  char note[PART_NOTE_MAX];
  int n = update_part_note(a, note, sizeof note);
  if (!n || !file_write(UPDATE_PART_OF, note, (size_t)n))
    fprintf(stderr, "launcher: %s could not be written: a cut download starts again\n",
            UPDATE_PART_OF);
}

int update_part_note(const UpdateAsset *a, char *buf, size_t size) {
  char digest[8 + 64] = "-";
  if (a->has_digest) {
    memcpy(digest, "sha256:", 7);
    for (int i = 0; i < 32; i++) snprintf(digest + 7 + 2 * i, 3, "%02x", a->sha256[i]);
  }
  int n = snprintf(buf, size, "%lld %s %s\n", a->size, digest, a->tag);
  return n > 0 && (size_t)n < size ? n : 0;
}

int update_part_of_parse(const char *text, size_t len, PartOf *out) {
  *out = PartOf{};
  if (len > 0 && text[len - 1] == '\n') len--;
  const char *p = text, *end = text + len;
  PartOf r{};
  // A size in plain decimal that a long long holds with room to spare.
  const char *digits = p;
  while (p < end && *p >= '0' && *p <= '9' && p - digits < 18) r.size = r.size * 10 + (*p++ - '0');
  if (p == digits || *digits == '0' || p == end || *p++ != ' ') return 0;
  const char *space = (const char *)memchr(p, ' ', (size_t)(end - p));
  if (!space) return 0;
  size_t dn = (size_t)(space - p);
  if (dn == 1 && *p == '-') {
    r.has_digest = 0;
  } else {
    char digest[8 + 64];
    if (dn >= sizeof digest) return 0;
    memcpy(digest, p, dn);
    digest[dn] = 0;
    if (!release_digest(digest, r.sha256)) return 0;
    r.has_digest = 1;
  }
  p = space + 1;
  size_t tn = (size_t)(end - p);
  if (tn < 1 || tn >= sizeof r.tag) return 0;
  for (size_t i = 0; i < tn; i++)
    if ((unsigned char)p[i] < 0x20 || p[i] == 0x7F) return 0;
  memcpy(r.tag, p, tn);
  *out = r;
  return 1;
}

// --------------------------------------------------------------- [verify] --

int update_key_read(MinisigKey *key) { return port_key_load(UPDATE_KEY, key); }

// The update's word in the trusted comment: "version:" and the release's tag.
static int names_version(const Minisig *sig, void *ctx) {
  const UpdateAsset *a = (const UpdateAsset *)ctx;
  char version[32];
  return minisig_comment_word(sig, "version:", version, sizeof version) &&
         strcmp(version, a->tag) == 0;
}

// Why a file was refused, by SIGNED_* result: for the log, and for the
// player as a text key (its signature is not the port's, or it is not the
// file the release lists).
struct Refusal {
  const char *log, *key;
};
static constexpr Refusal REFUSALS[] = {
    {nullptr, nullptr},
    {"the signature file cannot be read", "why_signature"},
    {"the download cannot be read", "why_not_release"},
    {"the size is not the release's", "why_not_release"},
    {"signed with another key", "why_other_key"},
    {"the signature does not match the file", "why_signature"},
    {"the trusted comment was altered", "why_signature"},
    {"the download cannot be read", "why_not_release"},
    {"signed for another version", "why_signature"},
    {"the digest is not the release's", "why_not_release"},
};

// The player's text key of a refusal's reason for the log, as
// update_verify_hashed gives it.
static const char *refusal_key(const char *log) {
  for (const Refusal &r : REFUSALS)
    if (r.log == log) return r.key;
  return "why_not_release";
}

int update_verify_hashed(const char *path, const UpdateAsset *a, const char *sig_text,
                         size_t sig_len, const MinisigKey *key, SignedHash *hash,
                         const char **why) {
  SignedWant want{a->size, a->has_digest, {}};
  memcpy(want.sha256, a->sha256, 32);
  Fd fd(file_open_own(path, O_RDONLY));
  int r = hash ? signed_file_check_hashed(fd.fd, sig_text, sig_len, key, &want, names_version,
                                          (void *)a, hash)
               : signed_file_check(fd.fd, sig_text, sig_len, key, &want, names_version, (void *)a);
  *why = REFUSALS[r >= 0 && r <= SIGNED_WRONG_DIGEST ? r : SIGNED_UNREADABLE].log;
  return r == SIGNED_OK;
}

int update_verify(const char *path, const UpdateAsset *a, const char *sig_text, size_t sig_len,
                  const MinisigKey *key, const char **why) {
  return update_verify_hashed(path, a, sig_text, sig_len, key, nullptr, why);
}

// --------------------------------------------------------------- [public] --

void update_room(const UpdateAsset *a, long long *need, long long *free_bytes) {
  long long have = file_size(UPDATE_PART);
  if (have < 0 || have > a->size) have = 0;
  *need = a->size - have + SPACE_MARGIN;
  *free_bytes = file_free_space("../update");
  if (*free_bytes < 0) *free_bytes = file_free_space("..");
}

int update_fetch(const UpdateAsset *a, void (*progress)(long long, long long), long long *need,
                 int stop_fd, const char **refusal) {
  *need = 0;
  if (refusal) *refusal = nullptr;
  // A key that cannot be read would refuse whatever came, at every start:
  // found before a byte is fetched, and said as what it is.
  MinisigKey key;
  if (!update_key_read(&key)) {
    fprintf(stderr, "launcher: the port's key %s cannot be read: no update is fetched\n",
            UPDATE_KEY);
    return DOWNLOAD_BAD_KEY;
  }
  (void)mkdir("../update", 0755);
  part_keep_only_of(a);
  long long have = file_size(UPDATE_PART);
  if (have > a->size) {
    file_remove_any(UPDATE_PART);
    have = -1;
  }
  long long want, free_bytes;
  update_room(a, &want, &free_bytes);
  if (free_bytes >= 0 && free_bytes < want) {
    *need = want - free_bytes;
    return DOWNLOAD_NO_SPACE;
  }
  static char sig[MINISIG_FILE_MAX];  // work thread only
  FetchEnd e;
  long sig_len = fetch_signature(a, sig, e);
  if (sig_len < 0) return e.curl == CURL_NOT_RUN ? DOWNLOAD_NO_CURL : DOWNLOAD_FAILED;

  // The download is hashed as it is written, the part kept from before
  // once as the transfer starts again: the file checked is the file on
  // disk, and none of its bytes is read a second time to check it.
  SignedHash hash;
  signed_hash_start(&hash, a->has_digest);
  FetchSink sinks[2];
  signed_hash_sinks(&hash, sinks);
  {
    UpdateProgress shown{progress, a->size, 0};
    int r = fetch_url_until(a->zip_url, UPDATE_PART, a->size, on_fetch, &shown, -1, sinks,
                            stop_fd, &e);
    if (r == FETCH_TOO_MUCH) {
      fprintf(stderr, "launcher: update refused: the server sent more than %lld bytes\n",
              a->size);
      if (refusal) *refusal = "why_not_release";
      return DOWNLOAD_REFUSED;
    }
    if (r == FETCH_STOPPED) {
      fprintf(stderr, "launcher: update download stopped at %lld of %lld bytes; it goes on next "
                      "time\n", e.have, a->size);
      return DOWNLOAD_STOPPED;
    }
    if (r == FETCH_SLOW) {
      fprintf(stderr, "launcher: update download given up: the server sends too slowly; it goes "
                      "on next time\n");
      return DOWNLOAD_TOO_SLOW;
    }
    if (r != FETCH_WHOLE) {
      fprintf(stderr, "launcher: update download stopped (curl %d%s%s); it goes on next time\n",
              e.curl, e.error ? ", " : "", e.error ? strerror(e.error) : "");
      return e.curl == CURL_NOT_RUN ? DOWNLOAD_NO_CURL : DOWNLOAD_FAILED;
    }
    if (progress && have < a->size) progress(e.have, a->size);
  }

  const char *why;
  if (!update_verify_hashed(UPDATE_PART, a, sig, (size_t)sig_len, &key, &hash, &why)) {
    fprintf(stderr, "launcher: update %s refused: %s\n", a->tag, why);
    file_remove_any(UPDATE_PART);
    file_remove_any(UPDATE_PART_OF);
    if (refusal) *refusal = refusal_key(why);
    return DOWNLOAD_REFUSED;
  }
  char tag[40];
  int n = snprintf(tag, sizeof tag, "%s\n", a->tag);
  // A folder planted at either name would fail the write or the rename at
  // every start: only a regular file of ours is ever replaced.
  file_own_regular(UPDATE_TAG);
  file_own_regular(UPDATE_ZIP);
  if (!file_write(UPDATE_TAG, tag, (size_t)n) || rename(UPDATE_PART, UPDATE_ZIP) != 0) {
    fprintf(stderr, "launcher: the update could not be put in place: %s\n", strerror(errno));
    return DOWNLOAD_FAILED;
  }
  file_remove_any(UPDATE_PART_OF);
  return DOWNLOAD_DONE;
}
