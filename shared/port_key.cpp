// port_key: the reader of the port's key file, through the project's file
// reader (regular files only, bounded), so that a pipe or a huge file where
// the key should be is refused at once. Any thread.
#include "port_key.h"

#include <stdlib.h>

#include "files.h"

int port_key_load(const char *path, MinisigKey *out) {
  *out = MinisigKey{};
  char *text = nullptr;
  size_t len = 0;
  int ok = file_read_all(path, MINISIG_FILE_MAX, &text, &len) == 1 &&
           minisig_key_parse(text, len, out);
  free(text);
  return ok;
}
