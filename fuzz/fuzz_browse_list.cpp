// Fuzzes the browser's listing of a folder: the input names the folder's
// entries, one a line (a first byte 'd' makes a folder, anything else a
// file; names are taken as they are, less "/" and NUL). Always: no crash,
// the parent first, folders before files, each group in order without
// regard to case, no hidden or non-ROM file, at most BROWSE_MAX entries and
// every other one counted as left out.
#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_dir.h"
#include "lnch_browse.h"
#include "lnch_rom.h"

static char g_dir[] = "/tmp/fuzz-browse-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_dir);
  return 0;
}

// Empties the folder of the input before.
static void empty_dir(void) {
  DIR *d = opendir(g_dir);
  if (!d) abort();
  while (struct dirent *e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string p = std::string(g_dir) + "/" + e->d_name;
    if (unlink(p.c_str()) != 0) rmdir(p.c_str());
  }
  closedir(d);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  empty_dir();
  int made = 0;
  std::string text((const char *)data, size);
  for (size_t at = 0; at < text.size() && made < 3000;) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    bool folder = line[0] == 'd';
    std::string name;
    for (char c : line.substr(1))
      if (c != '/' && c != 0) name += c;
    if (name.empty() || name == "." || name == ".." || name.size() > 255) continue;
    std::string p = std::string(g_dir) + "/" + name;
    if (folder) mkdir(p.c_str(), 0755);
    else close(open(p.c_str(), O_WRONLY | O_CREAT, 0644));
    made++;
  }
  if (browse_list(g_dir) != 1) abort();
  if (g_browse.count < 1 || g_browse.count > BROWSE_MAX || g_browse.left_out < 0) abort();
  if (g_browse.entries[0].kind != BROWSE_PARENT) abort();
  if (g_browse.count - 1 + g_browse.left_out > made) abort();
  if (g_browse.left_out && g_browse.count != BROWSE_MAX) abort();
  for (int i = 1; i < g_browse.count; i++) {
    const BrowseEntry &e = g_browse.entries[i];
    if (e.name[0] == '.' || (e.kind == BROWSE_FILE && !rom_name_kind(e.name))) abort();
    if (i > 1) {
      const BrowseEntry &p = g_browse.entries[i - 1];
      if (p.kind < e.kind) abort();  // folders first
      int c = strcasecmp(p.name, e.name);
      if (p.kind == e.kind && (c > 0 || (c == 0 && strcmp(p.name, e.name) >= 0))) abort();
    }
  }
  return 0;
}
