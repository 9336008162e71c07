// The one download: a real curl against the suite's server, the sink seeing
// every byte of the file once and in order on its own thread, the part kept
// from a cut transfer first, then what the continued one brings; the file
// is larger than the blocks the sink may fall behind by, so they go round.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "fetch.h"
#include "support/release_server.h"
#include "support/scratch_dir.h"

class Fetch : public ScratchDir {};

// Every byte the sink was given, in order.
static void keep(const unsigned char *p, size_t n, void *ctx) {
  ((std::string *)ctx)->append((const char *)p, n);
}

TEST_F(Fetch, TheSinkSeesTheFileOnceInOrderAcrossACut) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(mkdir("served", 0755), 0);
  std::string body(3 * 1024 * 1024 + 777, 0);
  unsigned x = 3;
  for (char &c : body) c = (char)((x = x * 1103515245u + 12345u) >> 24);
  ASSERT_TRUE(write_file("served/big.zip", body));
  ASSERT_TRUE(write_file("served/big.zip.how", "cut"));
  ReleaseServer server("folder", (dir + "/served").c_str());
  ASSERT_TRUE(server.ok) << server.why;
  std::string url = release_url("/dl/big.zip");
  long long size = (long long)body.size();

  std::string seen;
  FetchSink sink{keep, &seen};
  FetchEnd end{};
  EXPECT_EQ(fetch_url_to(url.c_str(), "big.part", size, nullptr, nullptr, -1, &sink, &end),
            FETCH_BROKE);
  std::string part = read_file("big.part");
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), body.size());
  EXPECT_EQ(end.have, (long long)part.size());
  EXPECT_TRUE(seen == part) << "the sink saw " << seen.size() << " bytes of " << part.size();

  ASSERT_EQ(remove("served/big.zip.how"), 0);
  seen.clear();
  EXPECT_EQ(fetch_url_to(url.c_str(), "big.part", size, nullptr, nullptr, -1, &sink, &end),
            FETCH_WHOLE);
  EXPECT_EQ(end.have, size);
  EXPECT_TRUE(read_file("big.part") == body);
  EXPECT_TRUE(seen == body) << "the sink saw " << seen.size() << " bytes of " << body.size();
}
