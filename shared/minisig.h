// minisig: minisign public keys and signatures, read and checked with
// libsodium. What the launcher downloads (an update) and what the HD pack
// tool fetches (a pack) is trusted only once a signature made with the
// port's own key has been checked here: the file's signature (the prehashed
// form minisign writes by default, or the legacy form over the bytes
// themselves), the key id, and the trusted comment's own signature, which
// binds the comment ("version:v3.3") to that file. Pure functions over the
// caller's buffers and descriptors; any thread.
#pragma once
#include <stddef.h>

// A signature file is a few hundred bytes; anything longer is refused.
constexpr size_t MINISIG_FILE_MAX = 4096;
// The trusted comment, its terminator included, as kept after parsing.
constexpr size_t MINISIG_COMMENT_MAX = 1024;

// A public key: the 8-byte key id and the Ed25519 key.
struct MinisigKey {
  unsigned char id[8];
  unsigned char pk[32];
};

// A parsed signature file.
struct Minisig {
  int prehashed;                      // 1 "ED" (BLAKE2b-512 of the file), 0 "Ed" (the bytes)
  unsigned char id[8];                // id of the key that signed
  unsigned char sig[64];              // signature of the file (or of its hash)
  char comment[MINISIG_COMMENT_MAX];  // the trusted comment, terminated
  size_t comment_len;                 // its length in bytes
  unsigned char global[64];           // signature of sig | comment
};

// Reads a public key file's text as `minisign -G` writes it (an "untrusted
// comment:" line, then the base64 of "Ed", the key id and the key; lines end
// in "\n" or "\r\n"). 1 read; 0 anything else, *out then zeroed. text need
// not be terminated.
int minisig_key_parse(const char *text, size_t len, MinisigKey *out);

// Reads a signature file's text (four lines: "untrusted comment:", the
// base64 of algorithm, key id and signature, "trusted comment: " and its
// text, the base64 of the global signature). 1 read; 0 anything else (an
// unknown algorithm, a bad line, a text over MINISIG_FILE_MAX bytes), *out
// then zeroed. text need not be terminated.
int minisig_parse(const char *text, size_t len, Minisig *out);

// Why minisig_check refused, for the log.
enum {
  MINISIG_OK = 0,
  MINISIG_OTHER_KEY = 1,    // signed with another key: no Ed25519 work was done
  MINISIG_BAD_FILE = 2,     // the file's signature does not hold
  MINISIG_BAD_COMMENT = 3,  // the trusted comment's signature does not hold
  MINISIG_UNREADABLE = 4,   // the file could not be read
};

// Checks sig against the whole of the open regular file fd (read from offset
// 0; its position is left alone) with key: key id, the file's signature, the
// trusted comment's signature. Returns MINISIG_OK (0) when all hold, else the
// first reason above. sha256 (32 bytes, may be null) receives the file's
// SHA-256 when the result is MINISIG_OK, computed in the same pass over the
// file, so a big file is read once.
int minisig_check(const MinisigKey *key, const Minisig *sig, int fd, unsigned char *sha256);

// Checks sig as minisig_check does, with the file's BLAKE2b-512 hash already
// made (while it was downloaded, say) instead of the file: key id, trusted
// comment, then the file's signature over hash. The same results;
// MINISIG_UNREADABLE for a legacy signature, which signs the bytes
// themselves and needs the file.
int minisig_check_hash(const MinisigKey *key, const Minisig *sig, const unsigned char hash[64]);

// The value of the first blank-separated word of the trusted comment that
// begins with prefix ("version:" gives "v3.3" for "version:v3.3"), into out
// (terminated). 1 found; 0 not there or longer than size - 1 (a cut value
// could read as another), out then "" (when size is not 0).
int minisig_comment_word(const Minisig *sig, const char *prefix, char *out, size_t size);
