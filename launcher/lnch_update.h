// lnch_update: the launcher's side of an update, on the work thread: which
// release to take (the check), the download of its Linux zip into
// ../update/download.zip.part (continued where a cut transfer stopped, in
// this run or the next), and its verification with the port's key before it
// is named ../update/download.zip for the build script to apply. A port
// opts in by shipping ../runtime/update.pub; without it nothing here runs.
#pragma once
#include "lnch_assets.h"
#include "minisig.h"
#include "port_key.h"
#include "signed_file.h"

constexpr const char UPDATE_PART[] = "../update/download.zip.part";
constexpr const char UPDATE_SIG[] = "../update/download.zip.minisig";  // while it is checked
constexpr const char UPDATE_PART_OF[] = "../update/download.part-of";  // what the part is of
constexpr const char UPDATE_ZIP[] = "../update/download.zip";
constexpr const char UPDATE_TAG[] = "../update/download.tag";
constexpr const char UPDATE_APPLIED[] = "../update/applied";
constexpr const char UPDATE_ASIDE[] = "../update/set-aside";
constexpr const char UPDATE_ASIDE_ZIP[] = "../update/set-aside.zip";  // its zip, kept

// What UPDATE_PART is a part of, as the note UPDATE_PART_OF beside it
// keeps it: a part is only ever continued with the bytes of that release.
struct PartOf {
  char tag[32];
  long long size;  // above 0
  int has_digest;
  unsigned char sha256[32];
};

// The note of a's download into buf (size bytes): "<size> <digest> <tag>\n",
// digest "sha256:<64 hex>" or "-" when a has none. Its length, or 0 when it
// does not fit. Any thread.
int update_part_note(const UpdateAsset *a, char *buf, size_t size);

// Reads a note as update_part_note writes it (len bytes, need not end in a
// NUL): one line, its line feed optional, a size above 0 in plain decimal,
// one space, the digest, one space and a tag of 1 to 31 bytes without
// control bytes. 1 read into *out; 0 anything else, *out zeroed. Any thread.
int update_part_of_parse(const char *text, size_t len, PartOf *out);

// The first line of the update file path of ours (a tag), cut to 31
// characters, or "" when there is none; whatever is there and is not a
// regular file is removed (file_open_own). Any thread.
void update_own_line(const char *path, char out[32]);

// The tag of the update the build script set aside (../update/set-aside,
// first line, cut to 31 characters), or "" when none is. Any thread.
void update_aside_tag(char out[32]);

// Forgets the update set aside, so that it is fetched again (RETRY and
// VERIFY, or a newer release). Any thread.
void update_aside_forget(void);

// RETRY's and VERIFY's word on the update set aside: one the build script
// set aside for want of a program ("tool <program>" on the second line of
// UPDATE_ASIDE) whose zip it kept (UPDATE_ASIDE_ZIP) goes back in place as
// the verified update waiting to be applied (UPDATE_ZIP and its tag in
// UPDATE_TAG), so that the next run builds it without fetching it again;
// unless another update waits there already. Either way the update is no
// longer set aside. 1 the kept zip is back in place; 0 it was only
// forgotten. Work thread or main thread while no run goes; the port's lock
// need not be held (a build takes it before it reads update/).
int update_aside_retry(void);

// The free space a's download asks of ../update before it starts (*need:
// what is still to come of its zip, a part of it already there counted,
// and a margin left free) and the space free there (*free_bytes, -1 not
// known; the port folder's while ../update is not made yet). Any thread.
void update_room(const UpdateAsset *a, long long *need, long long *free_bytes);

// Why update_fetch stopped, when it did not put a verified zip in place.
enum {
  DOWNLOAD_DONE = 1,      // ../update/download.zip verified and in place, download.tag written
  DOWNLOAD_FAILED = 0,    // the transfer failed or was cut: the part stays for the next run
  DOWNLOAD_REFUSED = -1,  // the file was refused (signature, key, version, size, digest,
                          // too many bytes): it has been removed
  DOWNLOAD_NO_SPACE = -2, // not enough free space; *need holds the bytes missing
  DOWNLOAD_NO_CURL = -3,  // curl could not be run (not installed): nothing was fetched
  DOWNLOAD_TOO_SLOW = -4, // the server sent too slowly: the part stays for the next run
  DOWNLOAD_BAD_KEY = -5,  // UPDATE_KEY cannot be read as a key: nothing was fetched
  DOWNLOAD_STOPPED = -6,  // stop_fd became readable (Later, PLAY, a closed window): the part
                          // stays for the next run
};

// Reads the port's key, UPDATE_KEY, into *key. 1 read; 0 it cannot be read
// or is not a minisign public key (*key zeroed). Any thread.
int update_key_read(MinisigKey *key);

// First reads the port's key (update_key_read: DOWNLOAD_BAD_KEY, before any
// byte is fetched, when it cannot be had); then downloads a's zip with curl
// into UPDATE_PART, continuing a part already there only when UPDATE_PART_OF
// says it is a part of a (tag, size and digest; any other part is started
// again), and verifies it: the minisign signature (a's .minisig) with the
// key of UPDATE_KEY, its key id, the trusted comment's signature and its
// word "version:<a's tag>", the size and, when a has one, the digest. Only
// then UPDATE_TAG is written and the part renamed to UPDATE_ZIP. progress
// (may be null) is called with the bytes on disk at most 4 times a second.
// The zip's transfer ends at once when stop_fd (-1: never) becomes readable.
// A result of DOWNLOAD_*; *need is set for DOWNLOAD_NO_SPACE, and *refusal
// (when refusal is not null) for DOWNLOAD_REFUSED to the text key of why,
// for the player: "why_signature", "why_other_key" or "why_not_release"
// (null otherwise). Work thread; the caller holds the port's lock and not
// g_m.lock.
int update_fetch(const UpdateAsset *a, void (*progress)(long long have, long long size),
                 long long *need, int stop_fd = -1, const char **refusal = nullptr);

// Checks the file at path against a as update_fetch does (sig_text is the
// signature file's text, key the port's). 1 it holds; 0 refused, *why then
// names the reason for the log. Any thread.
int update_verify(const char *path, const UpdateAsset *a, const char *sig_text, size_t sig_len,
                  const MinisigKey *key, const char **why);

// update_verify with the hashes of the file made while it was downloaded
// (hash over all of its bytes, consumed; null: the file is read as by
// update_verify). Any thread.
int update_verify_hashed(const char *path, const UpdateAsset *a, const char *sig_text,
                         size_t sig_len, const MinisigKey *key, SignedHash *hash,
                         const char **why);
