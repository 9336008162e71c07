// Temporary port trees for the tests that run the real launcher, and a small
// runner for child programs. A tree is a copy of the sample port that the
// build installed into <build>/stage (the ctest fixture "stage" does that).
#pragma once
#include <string>
#include <vector>

#include "wait_until.h"

struct PortTree {
  std::string top;   // the port's top folder (BUILD.sh, rom/, runtime/)
  std::string game;  // top + "/game", where lmrk-launcher lives
};

// A fresh copy of the staged sample port under a new temporary folder.
// Fails the current test (and returns an empty tree) when it cannot.
PortTree port_tree_make(void);
// Removes the tree (permissions are restored first).
void port_tree_remove(const PortTree &t);

struct RunResult {
  int code;         // exit status, or -1 when killed or not run
  std::string out;  // standard output
  std::string err;  // standard error
};

// Applies env entries ("NAME=value" sets, "NAME" alone removes) to this
// process's environment; for a child between fork and exec.
void env_apply(const std::vector<std::string> &env);

// Runs argv in cwd with env entries ("NAME=value") added to ours (and
// "NAME" alone to remove one), standard input from /dev/null; waits at most
// timeout_s seconds, then kills it (code -1).
RunResult run_prog(const std::vector<std::string> &argv, const std::string &cwd,
                   const std::vector<std::string> &env = {}, int timeout_s = 60);

// Whole file as a string ("" when missing); writes a file (1 on success).
std::string read_file(const std::string &path);
int write_file(const std::string &path, const std::string &content);
// The names (space-separated) of the files beside path whose names begin with
// path's own name and a dot, such as the temporary files of a write that
// replaces path; "" when there are none.
std::string temp_files_of(const std::string &path);
// The staged sample port (built and installed by the "stage" fixture).
std::string stage_dir(void);

// Waits until path exists (and is not empty), at most timeout_ms; 1 when it
// does. For files written by detached children such as the game.
int wait_for_file(const std::string &path, int timeout_ms = EFFECT_WAIT_MS);
// The names in the folder dir, without those beginning with a dot, in the
// order the system lists them.
std::vector<std::string> listed_names(const std::string &dir);
// Moves the file src into the folder dir under a name "Good <n>.nds" that
// the system lists after every other entry there (on a file system that
// lists by name's hash or by age alike); returns that name, or "" (and src
// is back) when none of a hundred names is listed last.
std::string move_in_listed_last(const std::string &src, const std::string &dir);

// 1 when the process pid has ended: there is no such process, or only a
// zombie that nobody has waited for (a child of a folder's init that never
// reaps is one).
bool process_gone(int pid);

// The processes whose working folder is dir (a child of the launcher left
// running, say); with name, only those whose command name it is, and *pid
// (when not null) the last of them.
int processes_in(const std::string &dir, const std::string &name = "", int *pid = nullptr);

// Writes an executable shell script (mode 0755); 1 on success.
int write_script(const std::string &path, const std::string &body);
