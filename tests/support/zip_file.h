// Zip archives for the tests, written with python3's zipfile (no zip program
// needed).
#pragma once
#include <string>
#include <vector>

// Writes zip with each file stored under its base name, in the given order;
// deflated when deflate is 1, else stored as it is. 1 on success.
int make_zip(const std::string &zip, const std::vector<std::string> &files, int deflate = 0);

// Writes zip holding one deflated member: the bytes of the file head, then
// zeros bytes of zeros (streamed, so a member of a gigabyte costs no memory;
// below 2 GiB in all; deflated at the fastest level, a third of the time). With stated >= 0 the zip's headers give that as the
// member's size instead of the true one, as a doctored archive may.
// 1 on success.
int make_padded_zip(const std::string &zip, const std::string &member, const std::string &head,
                    long long zeros, long long stated = -1);

// Marks every member of zip as encrypted (the flag bit of its local and
// central headers), as a password-protected archive is: unzip then asks for
// a password before it unpacks anything. 1 on success.
int zip_mark_encrypted(const std::string &zip);

// n letters that deflate cannot shrink much, the same for the same seed: a
// member that takes a while to serve.
std::string noise_text(size_t n, unsigned seed);

// A member of a zip written by make_zip_of: its name exactly as stored, byte
// for byte (a name such as "../x" or "/x", or one holding a NUL or a line
// feed, of at least three bytes then), its content (no NUL bytes) and its
// unix mode; a mode with S_IFLNK makes it a link whose target is the
// content. With file set, the member holds that file's bytes instead.
struct ZipMember {
  std::string name, data;
  unsigned mode = 0100644;
  std::string file;
};

// Writes zip holding the members in the given order, stored as they are
// (deflated when deflate is 1). 1 on success.
int make_zip_of(const std::string &zip, const std::vector<ZipMember> &members, int deflate = 0);
