// The build log's last lines as the log panel shows and copies them, read
// from real files: short logs, a last line without a line feed, logs larger
// than the tail that is read, and lines beyond the number kept.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "lnch_log.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"

namespace {

std::vector<std::string> kept_lines(void) {
  std::vector<std::string> v;
  for (int i = 0; i < log_lines(); i++) v.push_back(log_line(i));
  return v;
}

// n lines "line <k>" (k from 1), each ending in a line feed.
std::string numbered(int n) {
  std::string s;
  for (int k = 1; k <= n; k++) s += "line " + std::to_string(k) + "\n";
  return s;
}

class LnchLog : public ScratchDir {};

}  // namespace

TEST_F(LnchLog, LastLinesAsShownAndCopied) {
  const std::string big_line(LOG_TAIL + 5000, 'x');  // one line longer than the tail
  const std::string cut_end = "BUILD FAILED: the end of a very long line";
  struct Case {
    const char *name;
    std::string text;
    int lines;              // lines kept
    const char *first;      // the first kept line, or null: not checked
    std::string last_end;   // how the last kept line ends
    size_t last_len;        // its length, or 0: not checked
  } cases[] = {
      {"plain", "one\ntwo\n", 2, "one", "two", 3},
      {"no line feed at the end", "one\ntwo", 2, "one", "two", 3},
      {"tabs and carriage returns", "a\tb\r\nc\r", 2, "a b ", "c ", 2},
      {"empty", "", 0, nullptr, "", 0},
      {"blank lines count", "\n\nx\n", 3, "", "x", 1},
      {"more lines than kept", numbered(LOG_MAX_LINES + 50), LOG_MAX_LINES, "line 51",
       "line " + std::to_string(LOG_MAX_LINES + 50), 0},
      // 1 MB of lines, the last one without a line feed: the tail starts at
      // the first whole line in it and ends with that last line.
      {"1 MB, the last line without a line feed", numbered(90000) + "BUILD FAILED: no unzip",
       LOG_MAX_LINES, nullptr, "BUILD FAILED: no unzip", 22},
      // A line longer than the tail: cut where the tail starts, never dropped.
      {"one line longer than the tail", big_line + cut_end, 1, nullptr, cut_end, LOG_TAIL},
      {"the same with a line feed", big_line + cut_end + "\n", 1, nullptr, cut_end, LOG_TAIL - 1},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(write_file("build.log", c.text)) << c.name;
    ASSERT_EQ(log_read("build.log"), 1) << c.name;
    std::vector<std::string> got = kept_lines();
    ASSERT_EQ((int)got.size(), c.lines) << c.name;
    if (c.first) {
      EXPECT_EQ(got.front(), c.first) << c.name;
    }
    if (!got.empty()) {
      const std::string &last = got.back();
      EXPECT_TRUE(last.size() >= c.last_end.size() &&
                  last.compare(last.size() - c.last_end.size(), std::string::npos, c.last_end) == 0)
          << c.name << ": the last line ends \"" << last.substr(last.size() > 60 ? last.size() - 60 : 0)
          << "\", expected its end \"" << c.last_end << "\"";
      if (c.last_len) {
        EXPECT_EQ(last.size(), c.last_len) << c.name;
      }
    }
    // Copy holds the same lines, each with its line feed, as far as it can.
    std::string copy;
    for (const std::string &l : got) copy += l + "\n";
    if (copy.size() > LOG_TAIL) copy.resize(LOG_TAIL);
    EXPECT_EQ(std::string(log_copy_text()), copy) << c.name;
  }
  EXPECT_EQ(log_line(-1), nullptr);
  EXPECT_EQ(log_line(log_lines()), nullptr);

  // The script's talk to the launcher is left out; the line that says why it
  // stopped is marked.
  ASSERT_TRUE(write_file("build.log", "progress 0.10 Checking your ROM\nrom: 32768 bytes\n"
                                      "failed tool unzip\nprogress 0.5\nBUILD FAILED: no unzip\n"
                                      "progressive\n"));
  ASSERT_EQ(log_read("build.log"), 1);
  EXPECT_EQ(kept_lines(), (std::vector<std::string>{"rom: 32768 bytes", "BUILD FAILED: no unzip", "progressive"}));
  EXPECT_EQ(log_line_failed(0), 0);
  EXPECT_EQ(log_line_failed(1), 1);
  EXPECT_EQ(log_line_failed(2), 0);
  EXPECT_EQ(log_line_failed(3), 0);
  EXPECT_STREQ(log_copy_text(), "rom: 32768 bytes\nBUILD FAILED: no unzip\nprogressive\n");

  // A log that cannot be read leaves nothing of the one before.
  EXPECT_EQ(log_read("missing.log"), 0);
  EXPECT_EQ(log_lines(), 0);
  EXPECT_STREQ(log_copy_text(), "");
}
