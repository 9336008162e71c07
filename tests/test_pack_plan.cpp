// The HD pack tool's plan: what it takes, what it refuses, and that what the
// launcher writes reads back the same.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "minisig.h"
#include "pack_plan.h"

namespace {

// Plain http passes here because the host is the local machine; the same scheme on example.org is
// refused further down.
const std::string URL = "http://127.0.0.1:47617/dl/hd-pack-3-1.zip";
// Sixty-four hex digits for 32 bytes, lower case in the first half and upper case in the second,
// so both have to decode: the closing FF is expected as byte 31. Without its first digit it
// becomes the short digest case.
const std::string HEX = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
// A valid part line, newline included, reused in refused plans so that the fault lies elsewhere in
// them. It is built from URL and HEX and has to stay below them, since these globals are
// initialised in order.
const std::string PART = "part 1200 sha256:" + HEX + " " + URL + " 310 " + URL + ".minisig\n";

}  // namespace

TEST(PackPlan, ReadsTheListOfParts) {
  // The three lines end in CRLF, in LF and in nothing, and each must read. The second part has a
  // dash in place of a digest, and 4096 is the largest signature size taken: 4097 is refused in
  // the next test.
  std::string text = "hd-pack 3\r\n" + PART +
                     "part 900 - https://example.org/b.zip 4096 https://example.org/b.zip.minisig";
  PackPlan plan;
  ASSERT_EQ(pack_plan_parse(text.data(), text.size(), &plan), 1);
  EXPECT_EQ(plan.number, 3);
  ASSERT_EQ(plan.parts, 2);
  EXPECT_EQ(plan.part[0].size, 1200);
  EXPECT_EQ(plan.part[0].has_digest, 1);
  EXPECT_EQ(plan.part[0].sha256[0], 0x00);
  EXPECT_EQ(plan.part[0].sha256[31], 0xff);
  EXPECT_EQ(std::string(plan.part[0].url), URL);
  EXPECT_EQ(plan.part[0].sig_size, 310);
  EXPECT_EQ(std::string(plan.part[0].sig_url), URL + ".minisig");
  EXPECT_EQ(plan.part[1].has_digest, 0);
  EXPECT_EQ(plan.part[1].sig_size, 4096);

  static char buf[PACK_PLAN_MAX];
  long n = pack_plan_format(&plan, buf, sizeof buf);
  ASSERT_GT(n, 0);
  PackPlan again;
  ASSERT_EQ(pack_plan_parse(buf, (size_t)n, &again), 1) << buf;
  // Comparing raw bytes also covers unused parts and whatever follows the end of each URL, so the
  // parser has to set the whole struct, not just the fields it read.
  EXPECT_EQ(memcmp(&plan, &again, sizeof plan), 0) << buf;
  // Twenty bytes hold the 10 of "hd-pack 3" and its newline but no part line. The failed call must
  // also empty the buffer, which still held the full text.
  EXPECT_EQ(pack_plan_format(&plan, buf, 20), -1);
  EXPECT_STREQ(buf, "");
}

TEST(PackPlan, RefusesAnythingButAWholePlan) {
  std::string many = "hd-pack 3\n";
  // The <= adds one part more than the limit allows.
  for (int i = 0; i <= PACK_PARTS_MAX; i++) many += PART;
  struct Case {
    const char *name;
    // A std::string keeps its length past the NUL in one of the cases, where a C string would end
    // early and be refused for being cut short.
    std::string text;
  } cases[] = {
      {"no number", PART},
      {"no part", "hd-pack 3\n"},
      {"two numbers", "hd-pack 3\nhd-pack 4\n" + PART},
      {"number 0", "hd-pack 0\n" + PART},
      {"number with a sign", "hd-pack +3\n" + PART},
      {"unknown line", "hd-pack 3\n" + PART + "parts 2\n"},
      {"size 0", "hd-pack 3\npart 0 - " + URL + " 310 " + URL + "\n"},
      {"size beyond 2^53", "hd-pack 3\npart 9007199254740993 - " + URL + " 310 " + URL + "\n"},
      {"signature too big", "hd-pack 3\npart 5 - " + URL + " 4097 " + URL + "\n"},
      {"short digest", "hd-pack 3\npart 5 sha256:" + HEX.substr(1) + " " + URL + " 310 " + URL + "\n"},
      {"digest of another kind", "hd-pack 3\npart 5 md5:" + HEX + " " + URL + " 310 " + URL + "\n"},
      {"plain http elsewhere", "hd-pack 3\npart 5 - http://example.org/a 310 " + URL + "\n"},
      {"another scheme", "hd-pack 3\npart 5 - " + URL + " 310 file:///etc/passwd\n"},
      {"a word too many", "hd-pack 3\n" + PART.substr(0, PART.size() - 1) + " x\n"},
      {"a field missing", "hd-pack 3\npart 5 - " + URL + " 310\n"},
      {"a NUL inside", "hd-pack 3\n" + std::string("part 5\0 - ", 10) + URL + " 310 " + URL + "\n"},
      {"too many parts", many},
  };
  for (const Case &c : cases) {
    PackPlan plan;
    // The filler proves that a refusal clears the plan, even when good lines came before the bad
    // one, as in the unknown line case.
    memset(&plan, 0x55, sizeof plan);
    EXPECT_EQ(pack_plan_parse(c.text.data(), c.text.size(), &plan), 0) << c.name;
    static const PackPlan zero{};
    EXPECT_EQ(memcmp(&plan, &zero, sizeof plan), 0) << c.name << ": left filled";
  }
}

// What a part's signature says it is, read from its trusted comment.
TEST(PackPlan, ReadsWhichPartASignatureNames) {
  struct Case {
    const char *comment;
    // Both words may come in any order among others. A part runs from 1 to parts, parts up to 64,
    // the number up to 999999999; signs, leading zeros and trailing characters refuse the whole
    // name, and then all three numbers are 0.
    int ok, number, part, parts;
  } cases[] = {
      {"hd-pack:3 part:2/2", 1, 3, 2, 2},
      {"part:1/64 other words hd-pack:999999999", 1, 999999999, 1, 64},
      {"hd-pack:3\tpart:1/1", 1, 3, 1, 1},
      {"hd-pack:3", 0, 0, 0, 0},
      {"part:1/2", 0, 0, 0, 0},
      {"hd-pack:3 part:3/2", 0, 0, 0, 0},
      {"hd-pack:3 part:0/2", 0, 0, 0, 0},
      {"hd-pack:3 part:1/65", 0, 0, 0, 0},
      {"hd-pack:3 part:01/2", 0, 0, 0, 0},
      {"hd-pack:03 part:1/2", 0, 0, 0, 0},
      {"hd-pack:+3 part:1/2", 0, 0, 0, 0},
      {"hd-pack:0 part:1/2", 0, 0, 0, 0},
      {"hd-pack:1000000000 part:1/2", 0, 0, 0, 0},
      {"hd-pack:3 part:1/", 0, 0, 0, 0},
      {"hd-pack:3 part:/2", 0, 0, 0, 0},
      {"hd-pack:3 part:12", 0, 0, 0, 0},
      {"hd-pack:3 part:1/2/2", 0, 0, 0, 0},
      {"hd-pack:3 part:1/2x", 0, 0, 0, 0},
      {"hd-pack:3x part:1/2", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    Minisig sig{};
    snprintf(sig.comment, sizeof sig.comment, "%s", c.comment);
    // The length is that of the source text, not of the copy, so a new case has to fit in
    // sig.comment whole.
    sig.comment_len = strlen(c.comment);
    PackPartName name;
    memset(&name, 0x55, sizeof name);
    EXPECT_EQ(pack_part_name(&sig, &name), c.ok) << c.comment;
    EXPECT_EQ(name.number, c.number) << c.comment;
    EXPECT_EQ(name.part, c.part) << c.comment;
    EXPECT_EQ(name.parts, c.parts) << c.comment;
  }
}

// The room a pack asks of the disk before its download: each zip twice
// (fetched, then unpacked beside it) and the tool's slack.
TEST(PackPlan, RoomTheWholePackNeeds) {
  static PackPlan plan;
  plan = PackPlan{};
  EXPECT_EQ(pack_plan_room(nullptr), 0);
  // Without parts the answer is 0, not the slack alone.
  EXPECT_EQ(pack_plan_room(&plan), 0) << "no parts";
  plan.parts = 1;
  plan.part[0].size = 1000;
  EXPECT_EQ(pack_plan_room(&plan), 2000 + PACK_ROOM_SLACK);
  // Part 0 keeps its 1000 bytes from above, so the sum is 1000 + 700000000 + 1 = 700001001,
  // doubled before the slack is added once.
  plan.parts = 3;
  plan.part[1].size = 700000000;
  plan.part[2].size = 1;
  EXPECT_EQ(pack_plan_room(&plan), 2 * 700001001LL + PACK_ROOM_SLACK);
}
