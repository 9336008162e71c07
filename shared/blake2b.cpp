// blake2b: BLAKE2b of RFC 7693, unkeyed. See blake2b.h.
#include "blake2b.h"

#include <string.h>

// ------------------------------------------------------------ [constants] --

static constexpr uint64_t IV[8] = {
    0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
    0x510e527fade682d1ull, 0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull,
};

// The order of the message words in each round; rounds 10 and 11 take
// rows 0 and 1 again.
static constexpr unsigned char SIGMA[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// -------------------------------------------------------------- [helpers] --

static inline uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// A little-endian word; one load on the processors we serve (a loop of
// byte shifts is not always seen as one, and costs the hash a third more).
static inline uint64_t load64(const unsigned char *p) {
  uint64_t x;
  memcpy(&x, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  x = __builtin_bswap64(x);
#endif
  return x;
}

// The mixing of four words of the working vector with two message words.
#define G(a, b, c, d, x, y)      \
  do {                           \
    v[a] = v[a] + v[b] + (x);    \
    v[d] = rotr(v[d] ^ v[a], 32); \
    v[c] = v[c] + v[d];          \
    v[b] = rotr(v[b] ^ v[c], 24); \
    v[a] = v[a] + v[b] + (y);    \
    v[d] = rotr(v[d] ^ v[a], 16); \
    v[c] = v[c] + v[d];          \
    v[b] = rotr(v[b] ^ v[c], 63); \
  } while (0)

// One round: the columns, then the diagonals.
#define ROUND(r)                                              \
  do {                                                        \
    G(0, 4, 8, 12, m[SIGMA[(r) % 10][0]], m[SIGMA[(r) % 10][1]]);           \
    G(1, 5, 9, 13, m[SIGMA[(r) % 10][2]], m[SIGMA[(r) % 10][3]]);           \
    G(2, 6, 10, 14, m[SIGMA[(r) % 10][4]], m[SIGMA[(r) % 10][5]]);          \
    G(3, 7, 11, 15, m[SIGMA[(r) % 10][6]], m[SIGMA[(r) % 10][7]]);          \
    G(0, 5, 10, 15, m[SIGMA[(r) % 10][8]], m[SIGMA[(r) % 10][9]]);          \
    G(1, 6, 11, 12, m[SIGMA[(r) % 10][10]], m[SIGMA[(r) % 10][11]]);        \
    G(2, 7, 8, 13, m[SIGMA[(r) % 10][12]], m[SIGMA[(r) % 10][13]]);         \
    G(3, 4, 9, 14, m[SIGMA[(r) % 10][14]], m[SIGMA[(r) % 10][15]]);         \
  } while (0)

// Compresses one 128-byte block into h; last: the final block.
static void compress(Blake2b *h, const unsigned char *block, int last) {
  uint64_t m[16], v[16];
  for (int i = 0; i < 16; i++) m[i] = load64(block + 8 * i);
  for (int i = 0; i < 8; i++) v[i] = h->h[i], v[i + 8] = IV[i];
  v[12] ^= h->t[0];
  v[13] ^= h->t[1];
  if (last) v[14] = ~v[14];
  // Each round written out: with the word order known when compiling, the
  // message words stay in registers instead of being looked up.
  ROUND(0); ROUND(1); ROUND(2); ROUND(3); ROUND(4); ROUND(5);
  ROUND(6); ROUND(7); ROUND(8); ROUND(9); ROUND(10); ROUND(11);
  for (int i = 0; i < 8; i++) h->h[i] ^= v[i] ^ v[i + 8];
}

// Counts n more bytes compressed.
static void count(Blake2b *h, size_t n) {
  h->t[0] += n;
  if (h->t[0] < n) h->t[1]++;
}

// --------------------------------------------------------------- [public] --

void blake2b_start(Blake2b *h, size_t out_len) {
  if (out_len < 1 || out_len > 64) out_len = 64;
  memset(h, 0, sizeof *h);
  for (int i = 0; i < 8; i++) h->h[i] = IV[i];
  h->h[0] ^= 0x01010000ull ^ (uint64_t)out_len;  // no key: its length byte is 0
  h->out_len = out_len;
}

void blake2b_add(Blake2b *h, const void *p, size_t n) {
  const unsigned char *in = (const unsigned char *)p;
  if (n == 0) return;
  // A block is compressed only once a byte follows it: the last one is the
  // final block, compressed with its own flag.
  size_t room = sizeof h->buf - h->fill;
  if (n > room) {
    memcpy(h->buf + h->fill, in, room);
    in += room, n -= room;
    count(h, sizeof h->buf);
    compress(h, h->buf, 0);
    h->fill = 0;
    for (; n > sizeof h->buf; in += sizeof h->buf, n -= sizeof h->buf) {
      count(h, sizeof h->buf);
      compress(h, in, 0);
    }
  }
  memcpy(h->buf + h->fill, in, n);
  h->fill += n;
}

void blake2b_end(Blake2b *h, unsigned char *out) {
  count(h, h->fill);
  memset(h->buf + h->fill, 0, sizeof h->buf - h->fill);
  compress(h, h->buf, 1);
  for (size_t i = 0; i < h->out_len; i++) out[i] = (unsigned char)(h->h[i / 8] >> (8 * (i % 8)));
}
