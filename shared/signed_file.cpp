// signed_file: the check of a signed download that the update and the HD
// pack share; see signed_file.h for the order of its checks.
#include "signed_file.h"

#include <string.h>
#include <sys/stat.h>

void signed_hash_start(SignedHash *h, int with_sha) {
  digest_start(&h->blake, DIGEST_BLAKE2B_512);
  h->with_sha = with_sha;
  if (with_sha) digest_start(&h->sha, DIGEST_SHA256);
  h->bytes = 0;
}

void signed_hash_bytes(const unsigned char *p, size_t n, void *ctx) {
  SignedHash *h = (SignedHash *)ctx;
  digest_add(&h->blake, p, n);
  if (h->with_sha) digest_add(&h->sha, p, n);
  h->bytes += (long long)n;
}

static void blake_bytes(const unsigned char *p, size_t n, void *ctx) {
  SignedHash *h = (SignedHash *)ctx;
  digest_add(&h->blake, p, n);
  h->bytes += (long long)n;
}

static void sha_bytes(const unsigned char *p, size_t n, void *ctx) {
  digest_add(&((SignedHash *)ctx)->sha, p, n);
}

void signed_hash_sinks(SignedHash *h, FetchSink sinks[2]) {
  sinks[1] = FetchSink{sha_bytes, h, nullptr};
  sinks[0] = FetchSink{blake_bytes, h, h->with_sha ? &sinks[1] : nullptr};
}

// The check of both entry points; h null: the file is read.
static int check(int fd, const char *sig_text, size_t sig_len, const MinisigKey *key,
                 const SignedWant *want, SignedWord word, void *ctx, SignedHash *h) {
  // A Minisig is over a kilobyte: kept off the stack of the pack tool's and
  // the work thread's deep calls, one per thread.
  static thread_local Minisig sig;
  if (!minisig_parse(sig_text, sig_len, &sig)) return SIGNED_BAD_SIGNATURE;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return SIGNED_NO_FILE;
  if ((long long)st.st_size != want->size) return SIGNED_WRONG_SIZE;
  if (h && h->bytes != want->size) return SIGNED_WRONG_SIZE;
  unsigned char sha[32];
  int r;
  if (h && sig.prehashed && (h->with_sha || !want->has_digest)) {
    unsigned char blake[64];
    if (!digest_end(&h->blake, blake)) return SIGNED_UNREADABLE;
    if (h->with_sha && !digest_end(&h->sha, sha)) return SIGNED_UNREADABLE;
    r = minisig_check_hash(key, &sig, blake);
  } else {
    // The digest costs a second hash of every byte: only when there is one to match.
    r = minisig_check(key, &sig, fd, want->has_digest ? sha : nullptr);
  }
  switch (r) {
    case MINISIG_OK: break;
    case MINISIG_OTHER_KEY: return SIGNED_OTHER_KEY;
    case MINISIG_BAD_FILE: return SIGNED_BAD_FILE;
    case MINISIG_BAD_COMMENT: return SIGNED_BAD_COMMENT;
    default: return SIGNED_UNREADABLE;
  }
  if (!word(&sig, ctx)) return SIGNED_WRONG_WORD;
  if (want->has_digest && memcmp(sha, want->sha256, 32) != 0) return SIGNED_WRONG_DIGEST;
  return SIGNED_OK;
}

int signed_file_check(int fd, const char *sig_text, size_t sig_len, const MinisigKey *key,
                      const SignedWant *want, SignedWord word, void *ctx) {
  return check(fd, sig_text, sig_len, key, want, word, ctx, nullptr);
}

int signed_file_check_hashed(int fd, const char *sig_text, size_t sig_len, const MinisigKey *key,
                             const SignedWant *want, SignedWord word, void *ctx, SignedHash *h) {
  return check(fd, sig_text, sig_len, key, want, word, ctx, h);
}
