// The download rule: which addresses the update and the HD pack tool may
// hand to curl.
#include <gtest/gtest.h>

#include "asset_url.h"

// Runs a table of addresses through asset_url_allowed and compares each answer with the expected
// one; a mismatch names its address and the loop goes on.
TEST(AssetUrl, OnlyHttpsOrTheLocalMachine) {
  // In the row with an @, localhost:80 is only user info and the host is example.com, so matching
  // just the prefix would let it through.
  struct Case {
    const char *url;
    int ok;
  } cases[] = {
      {"https://github.com/o/r/releases/download/v3.3/L.zip", 1},
      {"http://127.0.0.1:47617/dl/L.zip", 1},
      {"http://localhost/dl/L.zip", 1},
      {"http://localhost", 1},
      {"http://example.com/L.zip", 0},
      {"http://127.0.0.1.example.com/L.zip", 0},
      {"http://localhost:80@example.com/L.zip", 0},
      {"ftp://example.com/L.zip", 0},
      {"file:///etc/passwd", 0},
      {"HTTPS://example.com/L.zip", 0},
      {"https://", 0},
      {"https:///path", 0},
      {"https://exa mple.com/", 0},
      {"https://example.com/\nX: y", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.ok, asset_url_allowed(c.url)) << (c.url ? c.url : "(null)");
}
