// The download's hashes against libsodium's, the reference the port's
// signatures were made with: every length around a block's edge, fed whole
// and in pieces that cut blocks anywhere, by a state started afresh and by
// one used before; a spent state gives no second hash, and one dropped
// unended frees what it holds (the sanitizers' leak check).
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "digest.h"

TEST(Digest, SameAsLibsodiumAtEveryBlockEdgeAndPiece) {
  ASSERT_GE(sodium_init(), 0);
  std::vector<unsigned char> data(70000);
  unsigned x = 7;
  for (unsigned char &b : data) b = (unsigned char)((x = x * 1103515245u + 12345u) >> 24);
  const size_t LENGTHS[] = {0, 1, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1000, 70000};
  const size_t PIECES[] = {1, 7, 64, 128, 129, 4096, 70000};  // bytes given at once
  const struct {
    DigestKind kind;
    const char *name;
    size_t size;
  } kinds[] = {{DIGEST_BLAKE2B_512, "BLAKE2b-512", 64}, {DIGEST_SHA256, "SHA-256", 32}};
  for (const auto &k : kinds) {
    Digest again;  // one state for every case of the kind, started anew each time
    for (size_t len : LENGTHS)
      for (size_t piece : PIECES) {
        unsigned char want[64], got[64], got_again[64], once[64];
        if (k.kind == DIGEST_SHA256) crypto_hash_sha256(want, data.data(), len);
        else crypto_generichash(want, 64, data.data(), len, nullptr, 0);
        Digest d;
        digest_start(&d, k.kind);
        digest_start(&again, k.kind);
        EXPECT_EQ(d.size, k.size);
        for (size_t at = 0; at < len; at += piece) {
          size_t n = len - at < piece ? len - at : piece;
          digest_add(&d, data.data() + at, n);
          digest_add(&again, data.data() + at, n);
        }
        ASSERT_EQ(digest_end(&d, got), 1);
        ASSERT_EQ(digest_end(&again, got_again), 1);
        ASSERT_EQ(digest_of(k.kind, data.data(), len, once), 1);
        std::string where = std::string(k.name) + " of " + std::to_string(len) + " bytes in pieces of " +
                            std::to_string(piece);
        EXPECT_EQ(std::string((char *)got, k.size), std::string((char *)want, k.size)) << where;
        EXPECT_EQ(std::string((char *)got_again, k.size), std::string((char *)want, k.size))
            << where << ", the state used before";
        EXPECT_EQ(std::string((char *)once, k.size), std::string((char *)want, k.size)) << where << ", at once";
        EXPECT_EQ(digest_end(&d, got), 0) << where << ": spent";
      }
  }
  Digest never_started, dropped;
  unsigned char out[64];
  EXPECT_EQ(digest_end(&never_started, out), 0);
  digest_start(&dropped, DIGEST_SHA256);
  digest_add(&dropped, data.data(), 1000);
}
