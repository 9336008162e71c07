// Fuzzes the Exec line of the applications-menu entry: the input is the
// launcher's path (it stops at a NUL byte). Always: a path written as an
// Exec value reads back, as desktops read it, as that very path; a path
// refused holds what no Exec line can start (not absolute, "%", a control
// byte, not UTF-8); any text read as an Exec value gives a program or a
// refusal, never a crash.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "lnch_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path((const char *)data, size);
  path.resize(strlen(path.c_str()));
  if (path.size() > 4000) path.resize(4000);  // within the buffers below
  char exec[4 * 4096], back[4096];
  int r = link_exec_arg(path.c_str(), exec, sizeof exec);
  if (r == 1) {
    if (link_exec_program(exec, back, sizeof back) != 1 || path != back) abort();
  } else if (r == -1) {
    bool odd = path.empty() || path[0] != '/' || path.find('%') != std::string::npos;
    for (unsigned char c : path) odd = odd || c < 0x20 || c == 0x7F || c >= 0x80;
    if (!odd) abort();
  } else if (r != 0 || exec[0]) {
    abort();
  }
  // The reader on its own, over any text.
  int read = link_exec_program(path.c_str(), back, sizeof back);
  if (read != 1 && (read != 0 || back[0])) abort();
  return 0;
}
