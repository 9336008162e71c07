// pack_status: the status lines through which the port's HD pack tool tells
// the launcher how an install goes, one a line on its standard output:
//   download <done> <total> <part> <parts>   bytes of the pack's zips fetched
//   install <done> <total>                   bytes of the pack's zips unpacked
//   uptodate | done | failed <text>
// A failed text that begins with "offline" or "download" says the network
// failed (a RETRY may do); any other ("disk: ...", "no space: ...", "busy:
// ...") says this machine or the pack did. The tool writes the lines, the
// launcher reads them here, and its exit status says how the run ended.
// Pure functions; any thread.
#pragma once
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
};

// Reads one line: "download" done total part parts, "install" done total,
// "uptodate", "done" or "failed" text (first word compared whole; anything
// after uptodate and done is ignored). 1 for an accepted line with *out
// filled; a download or install line is accepted only when 0 <= done <= total
// and every number fits its field. 0 otherwise, and *out is then all zero.
// A failed line keeps its text after the spaces, without the line end, cut to
// 160 characters.
int parse_pack_status(const char *line, PackStatus *out);

// 1 when the text of a failed line says the network failed: it begins with
// "offline" or "download". 0 otherwise (null included).
int pack_failure_network(const char *text);
