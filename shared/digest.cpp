// digest: OpenSSL's hashes behind the three steps the download's hashers
// use. See digest.h.
#include "digest.h"

#include <openssl/evp.h>

Digest::~Digest() { EVP_MD_CTX_free(ctx); }

void digest_start(Digest *d, DigestKind kind) {
  const EVP_MD *md = kind == DIGEST_SHA256 ? EVP_sha256() : EVP_blake2b512();
  // A restart before digest_end reuses the context; after it, ctx is null and a new one is made.
  if (!d->ctx) d->ctx = EVP_MD_CTX_new();
  d->size = (size_t)EVP_MD_size(md);
  d->failed = !d->ctx || EVP_DigestInit_ex(d->ctx, md, nullptr) != 1;
}

void digest_add(Digest *d, const void *p, size_t n) {
  if (d->failed || n == 0) return;
  if (EVP_DigestUpdate(d->ctx, p, n) != 1) d->failed = 1;
}

int digest_end(Digest *d, unsigned char *out) {
  unsigned int len = 0;
  int ok = !d->failed && EVP_DigestFinal_ex(d->ctx, out, &len) == 1 && len == d->size;
  EVP_MD_CTX_free(d->ctx);
  d->ctx = nullptr;
  // With ctx null, this keeps a later digest_add from reaching OpenSSL and makes a second
  // digest_end return 0.
  d->failed = 1;
  return ok;
}

int digest_of(DigestKind kind, const void *p, size_t n, unsigned char *out) {
  Digest d;
  // No step is checked here: a failure stays in d.failed and comes out as digest_end's 0.
  digest_start(&d, kind);
  digest_add(&d, p, n);
  return digest_end(&d, out);
}
