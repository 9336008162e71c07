// pack_status: the status lines through which the port's HD pack tool tells
// the launcher how an install goes, one a line on its standard output:
//   download <done> <total> <part> <parts>   bytes of the pack's zips fetched
//   install <done> <total>                   bytes of the pack's zips unpacked
//   uptodate | done | failed <word>[ <arg>...]: <detail>
// A failed line names its failure with a word and up to two arguments, which
// the launcher says in the player's language, then its English detail for
// the log:
//   offline                     the server cannot be reached
//   download_cut <MB> <MB>      the transfer broke off at so much of the pack
//   download_restart            the server cannot go on with a cut transfer
//   tool <program>              a program the tool runs is missing (curl)
//   damaged <part>              a part's bytes are not the ones signed: removed
//   signature <part>            a part is not signed as the port's for its place
//   malformed <pack>            the pack, signed as it is, cannot be installed
//   no_space <MB> <MB>          needed and free in textures/
//   disk_full <folder>          the disk is full (the folder from the game folder)
//   folder <folder>             that folder cannot be written
//   key | plan | busy | usage   the port's key, the plan, the lock, the command
// A failed text that begins with "offline" or "download" says the network
// failed (a RETRY may do); any other says this machine or the pack did. The
// tool writes the lines, the launcher reads them here, and its exit status
// says how the run ended. Pure functions; any thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The tool's exit status.
enum {
  PACK_EXIT_DONE = 0,    // the pack is installed, or was already
  PACK_EXIT_FAILED = 1,  // the last status line says why
  PACK_EXIT_BUSY = 2,    // another install, or the game, holds HD_PACK_LOCK
};

// One status line of the HD pack tool.
struct PackStatus {
  int kind;        // 'd' download, 'i' install, 'u' up to date, 'D' done, 'f' failed; 0 none
  int64_t done;    // first count of a download or install line
  int64_t total;   // second count; never below done in an accepted line
  int part;        // third number of a download line
  int parts;       // fourth number of a download line
  char text[161];  // the text of a failed line
  char word[32];   // a failed line's word; "" when its text does not begin with one
  char arg[2][32];  // the word's arguments in order; "" past the last
};

// The longest word, and argument, of a failed line.
constexpr size_t PACK_WORD_MAX = 31;

// Reads one line: "download" done total part parts, "install" done total,
// "uptodate", "done" or "failed" text (first word compared whole; anything
// after uptodate and done is ignored). 1 for an accepted line with *out
// filled; a download or install line is accepted only when 0 <= done <= total
// and every number fits its field. 0 otherwise, and *out is then all zero.
// A failed line keeps its text after the spaces, without the line end, cut to
// 160 characters; when that text begins with a word (1..PACK_WORD_MAX small
// letters, digits or '_') and at most two arguments after single spaces
// (each 1..PACK_WORD_MAX bytes, none a blank, a ':' or a control byte),
// ended by ':' or the end of the line, word and arg hold them. Otherwise
// (an older tool's English, say) word is "" and only text is set.
int parse_pack_status(const char *line, PackStatus *out);

// 1 when the text of a failed line says the network failed: it begins with
// "offline" or "download". 0 otherwise (null included).
int pack_failure_network(const char *text);
