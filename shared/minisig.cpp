// minisig: minisign keys and signatures, checked with libsodium. The parsers
// take the files' text as it is (never trusting a length or a line), the
// check reads the signed file once in large blocks, feeding BLAKE2b-512 (what
// the prehashed form signs) and, when asked, SHA-256 in the same pass. The legacy form
// signs the bytes themselves, so its file is mapped whole instead. Any
// thread; no state.
#include "minisig.h"

#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "digest.h"

// ------------------------------------------------------------ [constants] --

static constexpr char UNTRUSTED[] = "untrusted comment:";
static constexpr char TRUSTED[] = "trusted comment: ";
static constexpr size_t LINE_MAX_BYTES = 2048;  // no line of either file comes near
static constexpr size_t READ_BLOCK = 1 << 16;   // one read of the signed file: stays in cache while hashed

// -------------------------------------------------------------- [helpers] --

// One line of text[0..len) starting at *pos: its start and length without
// "\n" and one "\r" before it; *pos moves past it. 0 when the text is used
// up or the line is longer than LINE_MAX_BYTES.
static int next_line(const char *text, size_t len, size_t *pos, const char **line, size_t *n) {
  if (*pos >= len) return 0;
  const char *s = text + *pos;
  const char *nl = (const char *)memchr(s, '\n', len - *pos);
  size_t l = nl ? (size_t)(nl - s) : len - *pos;
  *pos += l + (nl ? 1 : 0);
  if (l > 0 && s[l - 1] == '\r') l--;
  if (l > LINE_MAX_BYTES) return 0;
  *line = s;
  *n = l;
  return 1;
}

// Decodes a line of base64 (the standard alphabet, with padding) into
// exactly want bytes. 1 done; 0 a bad character, bad padding or another
// length.
static int base64_exact(const char *s, size_t n, unsigned char *out, size_t want) {
  unsigned char buf[128];
  size_t got = 0;
  const char *end = nullptr;
  if (n == 0 || want > sizeof buf) return 0;
  if (sodium_base642bin(buf, sizeof buf, s, n, nullptr, &got, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return 0;
  if (end != s + n || got != want) return 0;
  memcpy(out, buf, want);
  return 1;
}

// 1 when the line starts with prefix.
static int starts(const char *line, size_t n, const char *prefix) {
  size_t p = strlen(prefix);
  return n >= p && memcmp(line, prefix, p) == 0;
}

// The file's BLAKE2b-512 (and SHA-256 when sha is not null), read in large
// blocks from offset 0. 1 done; 0 a read or the hash failed.
static int hash_file(int fd, unsigned char hash[64], unsigned char *sha) {
  static thread_local unsigned char block[READ_BLOCK];
  Digest b, s;
  digest_start(&b, DIGEST_BLAKE2B_512);
  if (sha) digest_start(&s, DIGEST_SHA256);
  (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  for (off_t at = 0;;) {
    ssize_t r = pread(fd, block, sizeof block, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return 0;
    if (r == 0) break;
    digest_add(&b, block, (size_t)r);
    if (sha) digest_add(&s, block, (size_t)r);
    at += r;
  }
  if (sha && !digest_end(&s, sha)) return 0;
  return digest_end(&b, hash);
}

// The legacy form: the signature over the file's bytes, mapped whole. 1 it
// holds; 0 it does not; -1 the file could not be read or hashed.
static int check_legacy(const MinisigKey *key, const Minisig *sig, int fd, unsigned char *sha) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  size_t n = (size_t)st.st_size;
  static const unsigned char NOTHING[1] = {0};
  const unsigned char *m = NOTHING;
  void *map = nullptr;
  if (n > 0) {
    map = mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return -1;
    m = (const unsigned char *)map;
  }
  int ok = crypto_sign_verify_detached(sig->sig, m, n, key->pk) == 0;
  if (ok && sha && !digest_of(DIGEST_SHA256, m, n, sha)) ok = -1;
  if (map) munmap(map, n);
  return ok;
}

// --------------------------------------------------------------- [public] --

int minisig_key_parse(const char *text, size_t len, MinisigKey *out) {
  *out = MinisigKey{};
  if (!text || len > MINISIG_FILE_MAX) return 0;
  size_t pos = 0, n = 0;
  const char *line = nullptr;
  if (!next_line(text, len, &pos, &line, &n) || !starts(line, n, UNTRUSTED)) return 0;
  unsigned char raw[42];
  if (!next_line(text, len, &pos, &line, &n) || !base64_exact(line, n, raw, sizeof raw)) return 0;
  if (raw[0] != 'E' || raw[1] != 'd') return 0;
  memcpy(out->id, raw + 2, 8);
  memcpy(out->pk, raw + 10, 32);
  return 1;
}

int minisig_parse(const char *text, size_t len, Minisig *out) {
  memset(out, 0, sizeof *out);
  if (!text || len > MINISIG_FILE_MAX) return 0;
  size_t pos = 0, n = 0;
  const char *line = nullptr;
  unsigned char raw[74];
  int ok = next_line(text, len, &pos, &line, &n) && starts(line, n, UNTRUSTED) &&
           next_line(text, len, &pos, &line, &n) && base64_exact(line, n, raw, sizeof raw);
  if (!ok || raw[0] != 'E' || (raw[1] != 'D' && raw[1] != 'd')) {
    memset(out, 0, sizeof *out);
    return 0;
  }
  out->prehashed = raw[1] == 'D';
  memcpy(out->id, raw + 2, 8);
  memcpy(out->sig, raw + 10, 64);
  size_t t = strlen(TRUSTED);
  ok = next_line(text, len, &pos, &line, &n) && starts(line, n, TRUSTED) &&
       n - t < MINISIG_COMMENT_MAX;
  if (ok) {
    memcpy(out->comment, line + t, n - t);
    out->comment_len = n - t;
    // A NUL inside would make the comment read as less than was signed; a
    // carriage return inside could hide a part of it wherever it is shown.
    ok = !memchr(out->comment, 0, out->comment_len) && !memchr(out->comment, '\r', out->comment_len);
  }
  ok = ok && next_line(text, len, &pos, &line, &n) && base64_exact(line, n, out->global, 64);
  if (!ok) memset(out, 0, sizeof *out);
  return ok;
}

// The key id and the trusted comment's signature: MINISIG_OK or why not.
static int check_key_and_comment(const MinisigKey *key, const Minisig *sig) {
  if (sodium_init() < 0) return MINISIG_UNREADABLE;
  if (memcmp(key->id, sig->id, 8) != 0) return MINISIG_OTHER_KEY;
  unsigned char signed_comment[64 + MINISIG_COMMENT_MAX];
  memcpy(signed_comment, sig->sig, 64);
  memcpy(signed_comment + 64, sig->comment, sig->comment_len);
  if (crypto_sign_verify_detached(sig->global, signed_comment, 64 + sig->comment_len, key->pk) !=
      0)
    return MINISIG_BAD_COMMENT;
  return MINISIG_OK;
}

int minisig_check_hash(const MinisigKey *key, const Minisig *sig, const unsigned char hash[64]) {
  if (int r = check_key_and_comment(key, sig)) return r;
  if (!sig->prehashed) return MINISIG_UNREADABLE;
  if (crypto_sign_verify_detached(sig->sig, hash, 64, key->pk) != 0) return MINISIG_BAD_FILE;
  return MINISIG_OK;
}

int minisig_check(const MinisigKey *key, const Minisig *sig, int fd, unsigned char *sha256) {
  // The comment first: it is cheap, and a file whose comment was swapped is
  // refused without reading it.
  if (int r = check_key_and_comment(key, sig)) return r;
  if (!sig->prehashed) {
    int r = check_legacy(key, sig, fd, sha256);
    return r < 0 ? MINISIG_UNREADABLE : r ? MINISIG_OK : MINISIG_BAD_FILE;
  }
  unsigned char hash[64];
  if (!hash_file(fd, hash, sha256)) return MINISIG_UNREADABLE;
  if (crypto_sign_verify_detached(sig->sig, hash, sizeof hash, key->pk) != 0)
    return MINISIG_BAD_FILE;
  return MINISIG_OK;
}

int minisig_comment_word(const Minisig *sig, const char *prefix, char *out, size_t size) {
  if (size > 0) out[0] = 0;
  size_t p = strlen(prefix);
  const char *s = sig->comment, *end = sig->comment + sig->comment_len;
  while (s < end) {
    while (s < end && (*s == ' ' || *s == '\t')) s++;
    const char *w = s;
    while (s < end && *s != ' ' && *s != '\t') s++;
    if ((size_t)(s - w) >= p && memcmp(w, prefix, p) == 0) {
      size_t n = (size_t)(s - w) - p;
      // A cut value could read as another one ("v3.31" as "v3.3").
      if (n + 1 > size) return 0;
      memcpy(out, w + p, n);
      out[n] = 0;
      return 1;
    }
  }
  return 0;
}
