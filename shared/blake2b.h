// blake2b: BLAKE2b (RFC 7693) without a key, the hash that minisign's
// default form signs, for the download's hash beside its transfer. Plain
// 64-bit code, compiled in: libsodium's own picks a vector form at its start
// that on some processors takes nearly twice as long, and a download's
// hash must keep up with the network. Pure; any thread, one state each.
#pragma once
#include <stddef.h>
#include <stdint.h>

// A hash in progress.
struct Blake2b {
  uint64_t h[8];              // the chained state
  uint64_t t[2];              // bytes compressed so far, low word first
  unsigned char buf[128];     // the block not yet compressed: the last is
                              // compressed apart, as the final one
  size_t fill;                // bytes in buf
  size_t out_len;             // bytes of the hash, 1 to 64
};

// Starts h for a hash of out_len bytes (1 to 64; anything else counts as 64).
void blake2b_start(Blake2b *h, size_t out_len);

// Adds n bytes at p (p may be null when n is 0).
void blake2b_add(Blake2b *h, const void *p, size_t n);

// Writes the hash, h->out_len bytes, into out; h is spent.
void blake2b_end(Blake2b *h, unsigned char *out);
