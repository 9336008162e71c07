// Reading the headless report in the end-to-end tests.
#pragma once
#include <string>

#include "lnch_text.h"

// The report's first three lines (jobs, download bar, install bar): all of
// out when it has fewer.
inline std::string head3(const std::string &out) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; i++) {
    at = out.find('\n', at);
    if (at != std::string::npos) at++;
  }
  return at == std::string::npos ? out : out.substr(0, at);
}

// The first three lines as the report prints them: the jobs line, then the
// download bar's label with an empty detail, then the install bar's label
// and detail.
inline std::string report(const std::string &jobs, const std::string &dl, const std::string &in,
                          const std::string &in_detail = "") {
  return jobs + "\ndownload: " + dl + " | \ninstall: " + in + " | " + in_detail + "\n";
}

// An English text as the report prints it, its conversions filled with a
// and b (empty when not given).
inline std::string en(const char *key, const std::string &a = "", const std::string &b = "") {
  char out[512];
  tr_fill(out, sizeof out, tr_in(key, 1), a.c_str(), b.c_str());
  return out;
}
