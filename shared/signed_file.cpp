// signed_file: the check of a signed download that the update and the HD
// pack share; see signed_file.h for the order of its checks.
#include "signed_file.h"

#include <string.h>
#include <sys/stat.h>

int signed_file_check(int fd, const char *sig_text, size_t sig_len, const MinisigKey *key,
                      const SignedWant *want, SignedWord word, void *ctx) {
  // A Minisig is over a kilobyte: kept off the stack of the pack tool's and
  // the work thread's deep calls, one per thread.
  static thread_local Minisig sig;
  if (!minisig_parse(sig_text, sig_len, &sig)) return SIGNED_BAD_SIGNATURE;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return SIGNED_NO_FILE;
  if ((long long)st.st_size != want->size) return SIGNED_WRONG_SIZE;
  unsigned char sha[32];
  // The digest costs a second hash of every byte: only when there is one to match.
  switch (minisig_check(key, &sig, fd, want->has_digest ? sha : nullptr)) {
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
