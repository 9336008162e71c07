// files: the one way the launcher and the game read and write their files.
// Reads open without blocking and take regular files only, so a pipe, a
// device or a folder where a file should be is refused at once instead of
// hanging or streaming for ever. Writes go to a temporary file of their own
// beside the target, created exclusively, written whole and renamed over the
// target, so a reader (the game, the other thread, another launcher) sees the
// old file or the new one, never half of either, and two writers never share
// a temporary name. Any thread; nothing here keeps state.
#pragma once
#include <stddef.h>
#include <sys/types.h>

// Closes a descriptor when the scope ends, whatever path leaves it. The one
// closer of the project: every file is handled through a descriptor.
struct Fd {
  int fd;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd();
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  // Gives the descriptor up without closing it; returns it.
  int release(void);
};

// Opens path for reading without blocking. Returns a descriptor (close-on-
// exec) when it is a regular file; -1 otherwise, with errno ENOENT when
// nothing is there, EISDIR for a folder and EINVAL for any other kind (pipe,
// device, socket), or the error of open or fstat.
int file_open(const char *path);

// 1 when path is a regular file that can be opened for reading, else 0.
int file_regular(const char *path);

// Removes what is at path, whatever it is, never following a link: a link
// is removed itself, a folder with all it holds (the links in it removed,
// never followed). 1 when nothing is there any more; 0 something stays.
int file_remove_any(const char *path);

// For a file of the program's own (a download, its tag, a mark): 1 when
// path is a regular file itself, not through a link; otherwise whatever is
// there (a link, a pipe, a device, a folder) is removed as file_remove_any
// does, and 0 returned, as when nothing is there.
int file_own_regular(const char *path);

// Opens a file of the program's own with flags (O_RDONLY, or O_WRONLY or
// O_RDWR with O_CREAT to create it with mode 0644) without following a link
// and without blocking (O_NOFOLLOW | O_NONBLOCK), then checks that it is a
// regular file: what is there and is not one is removed as file_own_regular
// does, and the open is tried once more. Returns a descriptor (close-on-exec,
// blocking again), or -1 with errno (ENOENT when nothing is there to read).
int file_open_own(const char *path, int flags);

// 1 when path is a regular file (as file_regular) that this process may
// execute, else 0: a program that is there but could never be started.
int file_runnable(const char *path);

// Reads the start of the regular file at path: at most size - 1 bytes into
// buf, then a NUL (size must be at least 1). Returns the number of bytes read
// (0 for an empty file), or -1 when the file cannot be opened or read (see
// file_open) with buf holding "".
long file_read_start(const char *path, char *buf, size_t size);

// Reads up to len bytes of the open file fd from offset (pread: the file's
// position is left alone), fewer only at its end. Returns the number read,
// or -1 on an error (errno).
long file_read_at(int fd, void *buf, size_t len, long long offset);

// Reads the whole regular file at path into a new buffer of *len bytes plus a
// terminating NUL, which the caller frees with free(). Returns 1 when it was
// read; 0 when nothing is there (ENOENT, ENOTDIR); -1 when something is there
// but is not a regular file, cannot be read, is larger than max bytes, or
// memory ran out. *out is null and *len 0 unless the result is 1.
int file_read_all(const char *path, size_t max, char **out, size_t *len);

// Takes the next line of a text that file_read_all gave (end = text + len):
// returns its start, with its line feed replaced by a NUL, and moves *cursor
// past it; null once the text is used up. The last line needs no line feed.
char *file_line(char **cursor, char *end);

// Creates a new empty temporary file beside path for a write that will
// replace it: "<path>.XXXXXX" made unique, exclusively created (a link or
// file planted under some name is never followed or reused), mode 0600 until
// published. Returns the descriptor and its name in tmp (size bytes); -1 when
// the name does not fit in size or the file cannot be created.
int file_temp(const char *path, char *tmp, size_t size);

// Puts a finished temporary file in place of path. Sets the mode of the file
// it replaces (0644 for a new one); when durable, flushes the data to disk
// first and the folder after the rename, so a crash leaves the old or the new
// file, never an empty one. Closes fd in every case. 1 done; 0 failed, and
// then tmp is removed and path is exactly as it was.
int file_publish(int fd, const char *tmp, const char *path, int durable);

// Removes a temporary file that will not be published and closes fd (-1:
// nothing to close).
void file_discard(int fd, const char *tmp);

// Replaces the file at path by len bytes of data through file_temp and a
// durable file_publish. 1 done; 0 failed with path unchanged.
int file_write(const char *path, const void *data, size_t len);

// The bytes an unprivileged writer may still put in the file system that
// holds folder (statvfs: available blocks times their size), or -1 when it
// cannot be asked (no such folder).
long long file_free_space(const char *folder);
