// port_key: the port's public signing key, runtime/update.pub, as the
// launcher's update and the HD pack tool find it from the game folder where
// both work. A port that ships it takes signed updates and the HD pack; one
// without it fetches nothing. Any thread.
#pragma once
#include "minisig.h"

// The key's path from the game folder.
constexpr const char UPDATE_KEY[] = "../runtime/update.pub";

// Reads the key file at path (UPDATE_KEY, or another for the tests): at
// most MINISIG_FILE_MAX bytes, a key as minisig_key_parse reads it. 1 read,
// into *out; 0 when it is missing, no regular file, too long or no key,
// *out then zeroed.
int port_key_load(const char *path, MinisigKey *out);
