// digest: the hashes a signed download is checked by, made as its bytes
// come: BLAKE2b-512, what minisign's default form signs, and SHA-256, the
// digest a release lists. OpenSSL's, not libsodium's: libsodium's SHA-256
// has no form for the processors' SHA instructions, and its BLAKE2b picks a
// vector form at its start that on some processors takes nearly twice as
// long as plain 64-bit code, while a download's hashes must keep up with
// the network. Any thread, one state each; a state frees what it holds when
// it goes out of scope, ended or not.
#pragma once
#include <stddef.h>

typedef struct evp_md_ctx_st EVP_MD_CTX;

enum DigestKind {
  DIGEST_BLAKE2B_512,  // 64 bytes
  DIGEST_SHA256,       // 32 bytes
};

// A hash in progress.
struct Digest {
  EVP_MD_CTX *ctx = nullptr;  // OpenSSL's state; null once it ended
  int failed = 1;             // not started, or a step failed (no memory): no hash
  size_t size = 0;            // bytes of the hash once started

  Digest() = default;
  Digest(const Digest &) = delete;
  Digest &operator=(const Digest &) = delete;
  ~Digest();
};

// Starts d over no bytes (again, when d was used).
void digest_start(Digest *d, DigestKind kind);

// Adds n bytes at p (p may be null when n is 0).
void digest_add(Digest *d, const void *p, size_t n);

// Writes the hash, d->size bytes, into out. 1 done; 0 a step failed, and
// out holds no hash. d is spent either way.
int digest_end(Digest *d, unsigned char *out);

// The hash of n bytes at p in one call. 1 done; 0 it failed.
int digest_of(DigestKind kind, const void *p, size_t n, unsigned char *out);
