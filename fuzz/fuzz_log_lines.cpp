// Fuzzes the build log panel's reading of a log: any bytes give at most
// LOG_MAX_LINES lines, each inside the kept text, without line ends, tabs or
// carriage returns, and a copy text no longer than what was kept.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  log_set_text((const char *)data, size);
  int n = log_lines();
  if (n < 0 || n > LOG_MAX_LINES) abort();
  size_t total = 0;
  for (int i = 0; i < n; i++) {
    const char *line = log_line(i);
    if (!line) abort();
    size_t len = strlen(line);
    if (strpbrk(line, "\n\t\r")) abort();
    total += len + 1;
  }
  if (log_line(n) || log_line(-1)) abort();
  if (total > LOG_TAIL + 1 || strlen(log_copy_text()) > LOG_TAIL) abort();
  return 0;
}
