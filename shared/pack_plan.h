// pack_plan: the HD pack's plan, the file through which the launcher hands
// the port's HD pack tool what to fetch (the pack's number and, for each
// part, the addresses and sizes of the zip and of its signature, and the
// zip's digest when the release list gives one). The launcher writes it from
// the release list; the tool reads it as outside input and trusts nothing in
// it but what the port's key then proves. Pure functions; any thread.
//
// A part's identity is not in the plan but in its signature: each part's
// trusted comment says which pack it belongs to and which of how many parts
// it is ("hd-pack:3 part:2/2"), so a part served in another's place, or a
// plan that leaves a part out, is refused by what the port's key signed.
//
// The text, one item a line, "\n" or "\r\n" at the end of each:
//   hd-pack <N>
//   part <size> <sha256:<64 hex> or -> <url> <signature size> <signature url>
//   ... one "part" line for each part, in the order they are installed.
#pragma once
#include <stddef.h>

struct Minisig;

// Parts a pack may have; a plan with more is refused whole.
constexpr int PACK_PARTS_MAX = 64;
// Longest plan text read; a plan of PACK_PARTS_MAX parts stays well below.
constexpr size_t PACK_PLAN_MAX = 256 * 1024;

// One part: a zip of files relative to the pack's folder, and its signature.
struct PackPart {
  long long size;          // the zip's size in bytes, above 0
  int has_digest;          // 1 when sha256 holds the zip's digest
  unsigned char sha256[32];
  char url[1024];          // where the zip is downloaded from
  long long sig_size;      // the signature file's size, 1 to MINISIG_FILE_MAX
  char sig_url[1024];      // where the signature is downloaded from
};

struct PackPlan {
  int number;              // the pack's number N (hd-pack-<N>-<k>.zip), above 0
  int parts;               // parts in part[], 1 to PACK_PARTS_MAX
  PackPart part[PACK_PARTS_MAX];
};

// Reads a plan's text (need not be terminated). 1 read, into *out; 0 for
// anything but a whole, well-formed plan (a missing or second "hd-pack" line,
// no part, an unknown line, a size of 0 or beyond 2^53, a signature bigger
// than a signature file can be, an address asset_url_allowed refuses, too
// many parts, a text over PACK_PLAN_MAX), *out then zeroed.
int pack_plan_parse(const char *text, size_t len, PackPlan *out);

// The plan's text into buf (size bytes, terminated). Returns its length, or
// -1 when it does not fit (buf then ""). The text reads back as the same
// plan with pack_plan_parse.
long pack_plan_format(const PackPlan *plan, char *buf, size_t size);

// What a part's signature says it is: the pack's number and the part's
// place among the pack's parts.
struct PackPartName {
  int number;  // N of "hd-pack:<N>", above 0
  int part;    // k of "part:<k>/<n>", 1 to parts
  int parts;   // n, 1 to PACK_PARTS_MAX
};

// Reads the words "hd-pack:<N>" and "part:<k>/<n>" of sig's trusted comment
// (verified or not: the caller checks the signature), each plain decimal
// without sign or leading zero. 1 both there and well formed, into *out;
// 0 otherwise, *out then zeroed.
int pack_part_name(const Minisig *sig, PackPartName *out);

// What the port's HD pack tool keeps free beyond the pack itself.
constexpr long long PACK_ROOM_SLACK = 64LL * 1000 * 1000;
// The free space the whole of plan's pack asks of the textures folder
// before its download starts: each zip, and as much again for what it
// unpacks to until the zip is let go, and PACK_ROOM_SLACK. 0 for a null
// plan or one without parts.
long long pack_plan_room(const PackPlan *plan);
