// Fuzzes news_local's handling of the names in the notes folder: the input,
// split at line feeds, is a list of file names (those a folder cannot hold,
// with "/" or empty, are left out), each made a notes file holding its own
// name as text. Checks: no crash; at most the wanted count; every entry's
// tag is terminated, starts with "v", is the name of a file made here less
// ".md", and only names of 5 to 23 bytes count.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_dir.h"
#include "lnch_news.h"

static char g_dir[] = "/tmp/fuzz-notes-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_dir);
  return 0;
}

static void empty_folder(void) {
  DIR *d = opendir(g_dir);
  if (!d) abort();
  while (struct dirent *e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    std::string path = std::string(g_dir) + "/" + e->d_name;
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
  closedir(d);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  empty_folder();
  std::vector<std::string> made;
  std::string all((const char *)data, size);
  for (size_t at = 0; at <= all.size() && made.size() < 40;) {
    size_t nl = all.find('\n', at);
    std::string name = all.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? all.size() + 1 : nl + 1;
    if (name.empty() || name.size() > 255 || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name == "." || name == "..")
      continue;
    FILE *f = fopen((std::string(g_dir) + "/" + name).c_str(), "wb");
    if (!f) continue;
    fputs(name.c_str(), f);
    fclose(f);
    made.push_back(name);
  }
  NewsItem items[4];
  int n = news_local(g_dir, "", items, 4);
  if (n < 0 || n > 4) abort();
  for (int i = 0; i < n; i++) {
    const char *tag = items[i].tag;
    if (!memchr(tag, '\0', sizeof items[i].tag) || tag[0] != 'v') abort();
    if (!memchr(items[i].title, '\0', sizeof items[i].title)) abort();
    std::string file = std::string(tag) + ".md";
    bool found = false;
    for (const std::string &m : made) found = found || m == file;
    if (!found || file.size() < 5 || file.size() > 23) abort();
  }
  return 0;
}
