// The HD pack tool's status lines as the launcher reads them, and which
// failures are the network's.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "pack_status.h"
#include "support/show_text.h"

TEST(PackStatus, ToolLines) {
  struct Case {
    const char *line;
    // The kind is a letter for the line's first word, 0 when the line is refused. Case matters:
    // 'd' is download, 'D' is done. The word must match whole, so "donez" and "downloads" are
    // refused.
    int result, kind;
    // Done may equal total but not exceed it, and may not be negative. The largest 64-bit value is
    // read and one more refuses the line rather than wrapping.
    long long done, total;
    // Set by download lines alone, so an install line leaves both at 0. They are held to the int
    // range, yet a part of -1 is taken as it stands.
    int part, parts;
    // Filled for failed lines only: the spaces after the word and the line ending are dropped, but
    // a tab in front is kept.
    const char *text;
  } cases[] = {
      {"download 10 100 1 3", 1, 'd', 10, 100, 1, 3, ""},
      {"  download\t10  100 1 3 and more\r\n", 1, 'd', 10, 100, 1, 3, ""},
      {"download 0 0 0 0", 1, 'd', 0, 0, 0, 0, ""},
      {"download 1 9223372036854775807 -1 2147483647", 1, 'd', 1, 9223372036854775807LL, -1,
       2147483647, ""},
      {"download 100 10 1 3", 0, 0, 0, 0, 0, 0, ""},
      {"download -1 10 1 3", 0, 0, 0, 0, 0, 0, ""},
      {"download 10 100", 0, 0, 0, 0, 0, 0, ""},
      {"download 10 100 1 x", 0, 0, 0, 0, 0, 0, ""},
      {"download 1 2 3 2147483648", 0, 0, 0, 0, 0, 0, ""},
      {"download 1 9223372036854775808 1 1", 0, 0, 0, 0, 0, 0, ""},
      {"install 5 5", 1, 'i', 5, 5, 0, 0, ""},
      {"install 5", 0, 0, 0, 0, 0, 0, ""},
      {"install 6 5", 0, 0, 0, 0, 0, 0, ""},
      {"uptodate now", 1, 'u', 0, 0, 0, 0, ""},
      {"uptodate", 1, 'u', 0, 0, 0, 0, ""},
      {"done\r\n", 1, 'D', 0, 0, 0, 0, ""},
      {"donez", 0, 0, 0, 0, 0, 0, ""},
      {"Done", 0, 0, 0, 0, 0, 0, ""},
      {"downloads 1 2 3 4", 0, 0, 0, 0, 0, 0, ""},
      {"failed   offline: no route\r\n", 1, 'f', 0, 0, 0, 0, "offline: no route"},
      {"failed", 1, 'f', 0, 0, 0, 0, ""},
      {"failed\tdisk full", 1, 'f', 0, 0, 0, 0, "\tdisk full"},
      {"", 0, 0, 0, 0, 0, 0, ""},
      {" \t\r\n", 0, 0, 0, 0, 0, 0, ""},
      {nullptr, 0, 0, 0, 0, 0, 0, ""},
      {"averyveryverylongword 1 2", 0, 0, 0, 0, 0, 0, ""},
  };
  for (const Case &c : cases) {
    PackStatus s;
    // With every byte set beforehand, a field the parser leaves alone shows up as a wrong value.
    // This holds for refused and null lines too, which must come back with zeros and an empty
    // text.
    memset(&s, 0x5a, sizeof s);
    int got = parse_pack_status(c.line, &s);
    EXPECT_EQ(c.result, got) << show(c.line);
    EXPECT_EQ(c.kind, s.kind) << show(c.line);
    EXPECT_EQ(c.done, s.done) << show(c.line);
    EXPECT_EQ(c.total, s.total) << show(c.line);
    EXPECT_EQ(c.part, s.part) << show(c.line);
    EXPECT_EQ(c.parts, s.parts) << show(c.line);
    EXPECT_STREQ(c.text, s.text) << show(c.line);
  }
  PackStatus s;
  // A text of 200 characters is cut to 160 and still terminated, and the line counts as read.
  std::string line = "failed " + std::string(200, 'e');
  EXPECT_EQ(1, parse_pack_status(line.c_str(), &s));
  EXPECT_EQ(std::string(160, 'e'), s.text);
}

// A failed line's word and arguments, as the tool writes them and as an
// older tool's English or a stranger's line may begin: a word is taken only
// when the whole head reads as one, the text is kept either way.
TEST(PackStatus, FailureWords) {
  // 31 characters is the longest word or argument taken; the cases that add one more get no word
  // at all. The table below keeps pointers into both strings, so they have to outlive it.
  const std::string w31(31, 'w'), a31(31, '9');
  struct Case {
    std::string line;
    // The head runs up to the first colon: "no_space 865 124:" gives the word no_space and the
    // arguments 865 and 124. A lone word needs no colon, as in "failed offline", but several words
    // without one give nothing. Arguments that are absent are empty strings.
    const char *word, *a, *b;
  } cases[] = {
      {"failed no_space 865 124: the HD pack needs 865 MB free in textures, 124 MB are free",
       "no_space", "865", "124"},
      {"failed offline: cannot reach http://127.0.0.1:9/a.zip (curl 7)", "offline", "", ""},
      {"failed offline", "offline", "", ""},
      {"failed folder textures/hd-pack.dl: cannot make it\r\n", "folder", "textures/hd-pack.dl", ""},
      {"failed busy: the HD pack is in use by the game or another install", "busy", "", ""},
      {"failed " + w31 + " " + a31 + ": x", w31.c_str(), a31.c_str(), ""},
      // An older tool's English: its first word, when the head reads as one.
      {"failed no space: the HD pack needs 865 MB", "no", "space", ""},
      {"failed download: part 2 of hd-pack-3 refused", "download", "", ""},
      // No word: three arguments, a word or argument too long, two spaces,
      // a capital, no colon after the arguments, a tab or a control byte.
      {"failed no_space 1 2 3: x", "", "", ""},
      {"failed " + w31 + "w: x", "", "", ""},
      {"failed tool " + a31 + "9: x", "", "", ""},
      {"failed tool  curl: x", "", "", ""},
      {"failed tool : x", "", "", ""},
      {"failed Offline: x", "", "", ""},
      {"failed the list cannot be read", "", "", ""},
      {"failed tool\tcurl: x", "", "", ""},
      {"failed tool cu\x01rl: x", "", "", ""},
      {"failed : x", "", "", ""},
      {"download 1 2 3 4", "", "", ""},
  };
  for (const Case &c : cases) {
    PackStatus s;
    memset(&s, 0x5a, sizeof s);
    // The result is not checked here, since the last case is a valid download line that must
    // merely leave the word and arguments empty.
    parse_pack_status(c.line.c_str(), &s);
    EXPECT_STREQ(c.word, s.word) << show(c.line.c_str());
    EXPECT_STREQ(c.a, s.arg[0]) << show(c.line.c_str());
    EXPECT_STREQ(c.b, s.arg[1]) << show(c.line.c_str());
  }
}

TEST(PackStatus, NetworkFailures) {
  struct Case {
    const char *text;
    // The argument is the text after "failed ", not the whole line. Its opening word decides, not
    // the explanation: the same digest complaint counts as the network's after "download" and not
    // after "damaged". A leading space, a capital, a shortened word, an empty text and null all
    // give 0.
    int network;
  } cases[] = {
      {"offline: cannot reach http://127.0.0.1:1/a.zip (curl 7)", 1},
      {"download_cut 82 200: http://127.0.0.1:1/a.zip broke off at 82575360 of 200000770 bytes", 1},
      {"download_restart: http://127.0.0.1:1/a.zip cannot be continued, it starts over", 1},
      {"damaged 2: part 2 of hd-pack-3 refused: its digest is not the listed one", 0},
      {"folder textures: cannot make textures: Permission denied", 0},
      {"download: part 1 of hd-pack-3 refused: its digest is not the listed one", 1},
      {"disk: cannot make textures/hd-pack.dl: Permission denied", 0},
      {"no space: the HD pack needs 200 MB free in textures, 10 MB are", 0},
      {"busy: the HD pack is in use by the game or another install", 0},
      {" offline", 0},
      {"offlin", 0},
      {"Offline", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.network, pack_failure_network(c.text)) << show(c.text);
}
