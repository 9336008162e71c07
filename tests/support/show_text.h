// A C string as a test failure message shows it: quoted, with line ends and
// tabs made visible, "(null)" for null.
#pragma once
#include <string>

inline std::string show(const char *s) {
  if (!s) return "(null)";
  std::string r = "\"";
  for (const char *p = s; *p; p++) {
    if (*p == '\n') r += "\\n";
    else if (*p == '\r') r += "\\r";
    else if (*p == '\t') r += "\\t";
    else r += *p;
  }
  return r + "\"";
}
