// The main of a harness built without libFuzzer: it feeds every file named
// on the command line, and every file of every folder named there (in name
// order), to LLVMFuzzerTestOneInput once, the way libFuzzer replays a
// corpus. So the saved corpora run with any compiler and under any
// sanitizer. An input that breaks a promise aborts, and the last
// "replay: <file>" line on standard error names it.
//
// Usage: <harness> FILE|FOLDER...   Exit 0 when every input ran, 1 when an
// argument cannot be read or names no input at all.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Harnesses that prepare something once define it; the others do not.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

// Runs the file at path; 1 when it could be read.
static int replay(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
  int ok = !ferror(f);
  fclose(f);
  if (!ok) return 0;
  fprintf(stderr, "replay: %s\n", path.c_str());
  // A copy of exactly the input's size, so that the sanitizers see any read
  // past its end.
  uint8_t *input = (uint8_t *)malloc(bytes.size() ? bytes.size() : 1);
  if (!input) return 0;
  if (!bytes.empty()) memcpy(input, bytes.data(), bytes.size());
  LLVMFuzzerTestOneInput(input, bytes.size());
  free(input);
  return 1;
}

// The regular files of a folder, in name order.
static std::vector<std::string> files_of(const std::string &dir) {
  std::vector<std::string> files;
  DIR *d = opendir(dir.c_str());
  if (!d) return files;
  while (struct dirent *e = readdir(d)) {
    std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int inputs = 0;
  for (int i = 1; i < argc; i++) {
    struct stat st;
    if (stat(argv[i], &st) != 0) {
      fprintf(stderr, "replay: can't read %s\n", argv[i]);
      return 1;
    }
    std::vector<std::string> files = S_ISDIR(st.st_mode) ? files_of(argv[i]) : std::vector<std::string>{argv[i]};
    for (const std::string &f : files) {
      if (!replay(f)) {
        fprintf(stderr, "replay: can't read %s\n", f.c_str());
        return 1;
      }
      inputs++;
    }
  }
  if (inputs == 0) {
    fprintf(stderr, "replay: no inputs\n");
    return 1;
  }
  printf("replay: %d inputs\n", inputs);
  return 0;
}
