// Fuzzes the settings text functions. Input: one byte for the key's length,
// one for the value's, then the key, the value and the rest as the text.
//
// Always: no crash, no read outside the text, terminated outputs. And when the
// pair is one that ini_set is meant to round-trip -- a non-empty key without
// blanks, "=" or line ends, and a value without line ends and without leading
// or trailing blanks -- then after ini_set(text, key, value): ini_get gives
// the value back, and every other line is unchanged (or, when no line set the
// key, the text is the old one plus "key = value\n").
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "lnch_ini.h"

static std::vector<std::string> lines_of(const char *text) {
  std::vector<std::string> lines;
  const char *p = text;
  for (;;) {
    const char *eol = strchr(p, '\n');
    if (!eol) {
      lines.emplace_back(p);
      return lines;
    }
    lines.emplace_back(p, (size_t)(eol - p));
    p = eol + 1;
  }
}

static bool blank(char c) { return c == ' ' || c == '\t'; }

static bool round_trip_form(const std::string &k, const std::string &v) {
  if (k.empty() || k.find_first_of(" \t=\r\n") != std::string::npos) return false;
  if (v.find_first_of("\r\n") != std::string::npos) return false;
  return v.empty() || (!blank(v.front()) && !blank(v.back()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  size_t klen = data[0] % 16, vlen = data[1] % 32;
  data += 2;
  size -= 2;
  if (klen + vlen > size) return 0;
  // The strings stop at a NUL byte, as the files' texts do.
  std::string key((const char *)data, klen), value((const char *)data + klen, vlen);
  key = key.c_str();
  value = value.c_str();
  size_t tlen = size - klen - vlen;
  char *text = (char *)malloc(tlen + 1);
  memcpy(text, data + klen + vlen, tlen);
  text[tlen] = '\0';

  const char *s = nullptr, *e = nullptr;
  int had = find_last(text, key.c_str(), &s, &e);
  if (had && !(text <= s && s <= e && e <= text + strlen(text))) abort();
  char small[8];
  if (ini_get(text, key.c_str(), small, sizeof small) && strlen(small) >= sizeof small) abort();
  (void)ini_int(text);

  char *out = ini_set(text, key.c_str(), value.c_str());
  if (round_trip_form(key, value)) {
    if (!out) abort();
    std::string got(256, '\0');
    if (!ini_get(out, key.c_str(), got.data(), got.size())) abort();
    if (strcmp(got.c_str(), value.c_str()) != 0) abort();
    if (had) {
      size_t changed = 0;
      for (const char *p = text; p < s; p++) changed += *p == '\n';
      std::vector<std::string> before = lines_of(text), after = lines_of(out);
      if (before.size() != after.size()) abort();
      for (size_t i = 0; i < before.size(); i++)
        if (i != changed && before[i] != after[i]) abort();
    } else {
      std::string expected = text;
      if (!expected.empty() && expected.back() != '\n') expected += '\n';
      expected += key + " = " + value + "\n";
      if (expected != out) abort();
    }
  }
  free(out);
  free(text);
  return 0;
}
