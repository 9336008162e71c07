// lnch_link: the texts the launcher hands the desktop and takes back from
// it. A folder becomes a file: URL for the desktop's opener; a dropped item
// (a path, or a file: URL) becomes a local path or a refusal; the launcher's
// own path becomes the Exec line of its applications-menu entry, and an Exec
// line is read back the way desktops read it. Each encoder has its reader
// here, so a round trip can prove that what was written reads back as the
// same path. Pure functions: any thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The file: URL of an absolute local path into url: "file://" followed by
// the path, every byte but letters, digits and -._~!$&'()*+,;=:@/ written as
// %XX (so "file:///home/..."). 1 when it fits in size bytes; 0 when path is
// not absolute or the URL does not fit, with url empty.
int link_file_url(const char *path, char *url, size_t size);

// The local path a file: URL names, into path: "file:" then "//" with an
// empty host or "localhost", or no host part at all, then an absolute path
// whose %XX escapes are decoded. 1 done; 0 not a local file URL (another
// scheme, another host, no absolute path); -1 a broken escape, an escaped
// NUL, or a path that does not fit in size bytes. path is empty unless 1.
int link_url_path(const char *url, char *path, size_t size);

// What a drop on the window names, into path: an absolute path as it is
// (a file's name may hold "%" itself), or the path of a local file: URL.
// 1 done; 0 anything else (another scheme, a remote file, a relative name,
// an empty text) or a text that does not fit in size bytes. path is empty
// unless 1.
int link_drop_path(const char *dropped, char *path, size_t size);

// The program at path as the value of an Exec line, into out: one argument
// in double quotes, with the escapes of both readings a desktop makes (the
// string value's, then the quoted argument's). 1 written; 0 it does not fit
// in size bytes; -1 no desktop could start it from such a line: path is not
// absolute, holds "%" (desktops check the program before they read "%%" as
// "%", so the entry would be hidden or name another file), a control byte
// or bytes that are not UTF-8. out is empty unless 1.
int link_exec_arg(const char *path, char *out, size_t size);

// The program an Exec value starts, read as desktops read it: first the
// string escapes (\s \n \t \r \\), then the arguments with their quoting,
// then the field codes. 1 the value is exactly one argument naming a
// program, copied into out; 0 it is not (more arguments, a field code,
// unquoted reserved characters, a broken escape), or the program the
// desktop checks is not the one it starts (a "%%" in it), or it does not fit
// in size bytes. out is empty unless 1.
int link_exec_program(const char *value, char *out, size_t size);

// What a file chooser (zenity, kdialog) answers: everything it prints on
// standard output is one chosen path and a line feed, so a line feed inside
// the chosen name splits the answer into lines that are still one path.
// Fed line by line as the chooser prints them (link_answer_line), then
// judged with its exit code (link_answer_end).
constexpr int LINK_ANSWER_MAX = 4098;  // a whole path (PATH_MAX) and one more, to tell a cut one
struct LinkAnswer {
  char path[LINK_ANSWER_MAX];  // the lines so far, joined by line feeds
  int lines;                   // lines taken; -1 once the answer grew too long to keep
};
// Adds one line (without its line feed) to the answer. An answer that no
// longer fits is dropped whole (lines -1, path empty), never cut: a cut
// path names another file. Null line does nothing.
void link_answer_line(LinkAnswer *a, const char *line);
// The chooser's verdict once it has ended with exit code code: 1 a path was
// chosen (a->path, absolute, shorter than PATH_MAX); 0 nothing chosen
// (cancelled with 1, or 0 without a whole absolute path); -1 the chooser
// failed (any other code, -1 for a signal); 127 it is not installed.
int link_answer_end(const LinkAnswer *a, int code);

// A name of eight hex digits for the folder at path (FNV-1a of its bytes):
// the same folder always gives the same name, two folders almost never.
void link_folder_id(const char *path, char out[9]);
