// BLAKE2b against libsodium's, the reference the port's signatures were
// made with: every length around a block's edge, fed whole and in pieces
// that cut blocks anywhere, at each length of hash minisign or a caller
// could ask for.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "blake2b.h"

TEST(Blake2b, SameAsLibsodiumAtEveryBlockEdgeAndPiece) {
  ASSERT_GE(sodium_init(), 0);
  std::vector<unsigned char> data(70000);
  unsigned x = 7;
  for (unsigned char &b : data) b = (unsigned char)((x = x * 1103515245u + 12345u) >> 24);
  const size_t LENGTHS[] = {0, 1, 127, 128, 129, 255, 256, 257, 1000, 70000};
  const size_t PIECES[] = {1, 7, 128, 129, 4096, 70000};  // bytes given at once
  const size_t OUTS[] = {64, 32, 1};
  for (size_t len : LENGTHS)
    for (size_t piece : PIECES)
      for (size_t out : OUTS) {
        unsigned char want[64], got[64];
        crypto_generichash(want, out, data.data(), len, nullptr, 0);
        Blake2b h;
        blake2b_start(&h, out);
        for (size_t at = 0; at < len; at += piece)
          blake2b_add(&h, data.data() + at, len - at < piece ? len - at : piece);
        blake2b_end(&h, got);
        EXPECT_EQ(std::string((char *)got, out), std::string((char *)want, out))
            << len << " bytes in pieces of " << piece << ", a hash of " << out;
      }
}
