// spawn_child: a child by vfork. See spawn_child.h.
#include "spawn_child.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

pid_t spawn_child(void (*child)(void *arg), void *arg) {
  // Until the child has put its handlers back to their defaults, a signal
  // would run one of ours in it, on our memory: none gets through.
  sigset_t all, was;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &was);
  pid_t pid = vfork();
  if (pid == 0) {
    for (int sig = 1; sig < NSIG; sig++) {
      struct sigaction now;
      if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_DFL &&
          now.sa_handler != SIG_IGN)
        signal(sig, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &was, nullptr);
    child(arg);
    _exit(127);  // no exit handlers of ours in the child
  }
  int err = errno;  // the child's system calls wrote the same errno
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  if (pid < 0) errno = err;
  return pid;
}
