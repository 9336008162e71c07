// signed_file: the one check of a signed download, the policy that the
// launcher's update and the HD pack tool's parts both follow. A file is
// taken only when it is as long as its release says, its minisign signature
// parses and holds with the port's key (key id, the file's signature, the
// trusted comment's signature), the caller's word in the trusted comment
// names what the caller asked for ("version:<tag>", "hd-pack:<N>
// part:<k>/<n>"), and, when the release lists one, its SHA-256 is the
// listed digest, in that order. What the word must say stays the caller's;
// everything else is here. Pure over the caller's descriptor; any thread.
#pragma once
#include <stddef.h>

#include "digest.h"
#include "fetch.h"
#include "minisig.h"

// The hashes of a file made as its bytes went by (fetch's sink), so that
// the check reads none of them again.
struct SignedHash {
  Digest blake;                     // BLAKE2b-512, what minisign's default form signs
  Digest sha;                       // SHA-256, made only when with_sha
  int with_sha;                     // 1 when there is a digest to match
  long long bytes;                  // how many went in
};

// Starts h over no bytes; with_sha: the SHA-256 as well, which costs more
// than the signature's own hash and is only wanted when the release lists
// a digest.
void signed_hash_start(SignedHash *h, int with_sha);

// Adds n bytes at p to the SignedHash ctx, both hashes in turn.
void signed_hash_bytes(const unsigned char *p, size_t n, void *ctx);

// The sinks that make h as fetch's bytes come: sinks[0], the one to hand
// to fetch, makes the signature's hash and counts the bytes; when h makes
// the SHA-256 as well, sinks[1] makes it beside the first on a thread of
// its own, since each costs about what the transfer does. Both must live
// until the transfer has returned.
void signed_hash_sinks(SignedHash *h, FetchSink sinks[2]);

// What the release says the file is.
struct SignedWant {
  long long size;            // its length in bytes
  int has_digest;            // 1 when sha256 holds the release's digest
  unsigned char sha256[32];
};

// Why signed_file_check refused, in the order the checks run.
enum {
  SIGNED_OK = 0,
  SIGNED_BAD_SIGNATURE = 1,  // the signature file's text cannot be read as one
  SIGNED_NO_FILE = 2,        // fd is not open, or cannot be asked its size
  SIGNED_WRONG_SIZE = 3,     // the file is not want->size bytes long
  SIGNED_OTHER_KEY = 4,      // signed with another key than the port's
  SIGNED_BAD_FILE = 5,       // the file's signature does not hold
  SIGNED_BAD_COMMENT = 6,    // the trusted comment's signature does not hold
  SIGNED_UNREADABLE = 7,     // a read of the file, or its hash, failed
  SIGNED_WRONG_WORD = 8,     // the caller's word refused the trusted comment
  SIGNED_WRONG_DIGEST = 9,   // the SHA-256 is not the release's
};

// The caller's check of the trusted comment: 1 it names what was asked for,
// 0 not (the caller may keep its own reason in ctx). Called only once the
// comment's signature holds.
typedef int (*SignedWord)(const Minisig *sig, void *ctx);

// Checks the open regular file fd (read from offset 0, its position left
// alone) against sig_text (sig_len bytes, the .minisig file's text, need not
// be terminated), key and want, asking word (not null) about the trusted
// comment. Returns SIGNED_OK when everything holds, else the first reason
// above. The file is read once; its SHA-256 is computed only when want has
// a digest to match.
int signed_file_check(int fd, const char *sig_text, size_t sig_len, const MinisigKey *key,
                      const SignedWant *want, SignedWord word, void *ctx);

// signed_file_check with the hashes of the file's bytes made as they were
// written (h, not null, over all of them, with its SHA-256 when want has a
// digest; it is consumed). The file is read
// only for a legacy signature, which signs the bytes themselves; otherwise
// fd is only asked its size, and h must have seen exactly that many bytes
// (else SIGNED_WRONG_SIZE). The same results.
int signed_file_check_hashed(int fd, const char *sig_text, size_t sig_len, const MinisigKey *key,
                             const SignedWant *want, SignedWord word, void *ctx, SignedHash *h);
