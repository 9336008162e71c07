// Stand-in until the module is written.
#include "lnch_proc.h"
Proc *proc_start(char *const[], char *const[], const char *) { return nullptr; }
int proc_read_line(Proc *, char *, size_t) { return -1; }
int proc_exit_code(const Proc *) { return -1; }
void proc_free(Proc *) {}
