// The HD pack's mark: what the game and the launcher read as a whole pack,
// and that the tool's mark reads back as its pack.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pack_mark.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/show_text.h"

namespace {

class PackMark : public ScratchDir {};

TEST_F(PackMark, WrittenMarkReadsBackAndOnlyANumberNamesAPack) {
  ASSERT_EQ(pack_mark_write(".", 7, 2), 1);
  EXPECT_EQ(read_file("hd-pack.txt"), "hd-pack 7 2\n");
  EXPECT_EQ(pack_mark_read("."), 7);
  EXPECT_EQ(pack_mark_parts("."), 2);
  pack_mark_remove(".");
  EXPECT_EQ(pack_mark_read("."), 0);
  EXPECT_NE(access("hd-pack.txt", F_OK), 0);

  // wants: whether pack 3 of 2 parts goes in place of what the mark names.
  struct Case {
    const char *mark;  // null: no mark at all
    int number, parts, wants;
  } cases[] = {
      {"hd-pack 3\n", 3, 0, 1},  // an older tool's: its parts never checked together
      {"hd-pack 3 2\n", 3, 2, 0},
      {"hd-pack 3 2", 3, 2, 0},
      {"hd-pack 3\t2\r\n", 3, 2, 0},
      {"hd-pack 3 1\n", 3, 1, 1},
      {"hd-pack 2 2\n", 2, 2, 1},
      {"hd-pack 4 2\n", 4, 2, 0},  // newer: never replaced by an older pack
      {"hd-pack 4\n", 4, 0, 0},
      {"hd-pack 3 02\n", 3, 0, 1},
      {"hd-pack 3 2x\n", 3, 0, 1},
      {"hd-pack 3 0\n", 3, 0, 1},
      {"hd-pack 3 65\n", 3, 0, 1},
      {"hd-pack 3 64\n", 3, 64, 1},
      {"hd-pack\t 12 and more\r\n", 12, 0, 0},
      {"hd-pack 2147483647", 2147483647, 0, 0},
      {"hd-pack 2147483648 2", 0, 0, 1},
      {"hd-pack 99999999999\n", 0, 0, 1},
      {"hd-pack 0 2\n", 0, 0, 1},
      {"hd-pack -3 2\n", 0, 0, 1},
      {"hd-pack\n", 0, 0, 1},
      {" hd-pack 3 2\n", 0, 0, 1},
      {"textures\n", 0, 0, 1},
      {"", 0, 0, 1},
      {nullptr, 0, 0, 1},
  };
  for (const Case &c : cases) {
    if (c.mark) ASSERT_TRUE(write_file("hd-pack.txt", c.mark));
    else unlink("hd-pack.txt");
    EXPECT_EQ(pack_mark_read("."), c.number) << show(c.mark);
    EXPECT_EQ(pack_number(c.mark), c.number) << show(c.mark);
    EXPECT_EQ(pack_mark_parts("."), c.parts) << show(c.mark);
    EXPECT_EQ(pack_parts(c.mark), c.parts) << show(c.mark);
    EXPECT_EQ(pack_mark_wants(".", 3, 2), c.wants) << show(c.mark);
  }
  // A folder where the mark should be names no pack, and takes no mark.
  unlink("hd-pack.txt");
  ASSERT_EQ(mkdir("hd-pack.txt", 0755), 0);
  EXPECT_EQ(pack_mark_read("."), 0);
  EXPECT_EQ(pack_mark_wants(".", 3, 2), 1);
  EXPECT_EQ(pack_mark_write("missing-folder", 3, 2), 0);
}

}  // namespace
