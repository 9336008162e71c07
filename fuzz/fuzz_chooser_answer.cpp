// Fuzzes the reading of a file chooser's answer: the input's first byte picks
// the exit code (0, 1, 127 or another), the rest is what the chooser printed,
// fed line by line as the pipe gives it. Always: a chosen path is absolute,
// shorter than PATH_MAX and is exactly what was printed, line feeds and all;
// anything but exit code 0 chooses nothing.
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "lnch_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const int CODES[] = {0, 1, 127, 2, -1};
  int code = CODES[data[0] % 5];
  std::string out((const char *)data + 1, size - 1);
  out.resize(strlen(out.c_str()));  // a pipe's line holds no NUL
  static LinkAnswer a;
  a = LinkAnswer{};
  std::string printed;
  size_t lines = 0;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    link_answer_line(&a, line.c_str());
    printed += (lines++ ? "\n" : "") + line;
    at = end == std::string::npos ? out.size() : end + 1;
  }
  int r = link_answer_end(&a, code);
  if (r != 0 && r != 1 && r != -1 && r != 127) abort();
  if (code != 0 && r == 1) abort();
  if (r == 1 && (a.path[0] != '/' || strlen(a.path) >= PATH_MAX || printed != a.path)) abort();
  if (code == 0 && lines > 0 && printed[0] == '/' && printed.size() < PATH_MAX && r != 1) abort();
  return 0;
}
