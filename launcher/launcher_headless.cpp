// launcher_headless: the whole background work without a window, for
// scripts. Runs one pass of the work thread, waits for it, prints a fixed
// report of the result on standard output and can start the game. SDL is not
// initialised here: only its mutex, thread and atomics are used. A TERM,
// INT or HUP ends the run's build before the launcher ends of it.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <iterator>

#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "lnch_work.h"

// ------------------------------------------------------------ [constants] --

static const char *const JOB_NAME[] = {"idle", "running", "done", "failed", "skipped"};
// The signals a script or a terminal ends the launcher with.
static const int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// -------------------------------------------------------------- [globals] --

static volatile sig_atomic_t g_end_signal;  // the first of END_SIGNALS that came, 0 none

// -------------------------------------------------------------- [helpers] --

static void note_end_signal(int sig) {
  int saved = errno;
  if (!g_end_signal) {
    g_end_signal = sig;
    work_cancel();
  }
  errno = saved;
}

// The build runs in a process group of its own, which a signal to the
// launcher does not reach: left to the default, the launcher would end and
// the build run on, holding the port. So the signal is noted, the run told
// to end, and the launcher ends of the signal once the run has. One that
// was ignored when we started (a background job's INT) stays ignored.
static void catch_end_signals(void) {
  for (int sig : END_SIGNALS) {
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = note_end_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

static const char *job_name(JobState j) {
  return (j >= 0 && j < (int)std::size(JOB_NAME)) ? JOB_NAME[j] : "?";
}

static void report(const Model &m, int can_play) {
  // Two facts a script cannot read from the translated bars: the newest
  // release is never installed for want of a signature, and there is no
  // release list for want of curl. Each reads as "not done" / 0 to a script
  // that does not know the word.
  const char *update = lstate_unsigned_newer(&m.st) && m.st.update_job == JOB_SKIPPED
                           ? "unsigned"
                           : job_name(m.st.update_job);
  char online[8];
  snprintf(online, sizeof online, "%d", m.st.online);
  printf("update=%s build=%s pack=%s online=%s can_play=%d\n", update, job_name(m.st.build_job),
         job_name(m.st.pack_job), m.st.online == 0 && m.st.no_curl ? "nocurl" : online, can_play);
  char dl[512], in[512];
  bar_label(&m.dl, dl, sizeof dl);
  bar_label(&m.in, in, sizeof in);
  printf("download: %s | %s\ninstall: %s | %s\n", dl, m.dl.detail, in, m.in.detail);
  for (int i = 0; i < m.news_count && i < (int)std::size(m.news); i++)
    printf("news: %s %s %s\n", m.news[i].tag, m.news[i].date, m.news[i].title);
}

// --------------------------------------------------------------- [public] --

int headless(void) {
  if (to_own_folder() != 1) return 2;
  catch_end_signals();
  settings_read();
  tr_set_language(g_lang);
  g_m.lock = SDL_CreateMutex();
  work_init(NOTES_LANG[lang_number(g_lang)]);
  // A script is told at once that another launcher has the port; it does
  // not wait behind it.
  g_port_wait = 0;

  const char *rom = getenv("LMRK_LAUNCHER_ROM");
  if (rom && *rom)
    work_set_rom(rom);
  else
    work_start();
  // A signal that came before the run was there to be told.
  if (g_end_signal) work_cancel();
  // The run's end is its thread's end: joined, not polled for. An end
  // signal meanwhile has told it to end (note_end_signal).
  work_wait();
  if (int sig = g_end_signal) {
    signal(sig, SIG_DFL);
    raise(sig);
  }

  Model m = model_copy();
  int can_play = lstate_can_play(&m.st);
  report(m, can_play);
  if (!can_play) return 1;
  if (getenv("LMRK_LAUNCHER_PLAY")) {
    fflush(stdout);  // the child must not inherit unwritten report lines
    errno = 0;
    if (start_game())
      printf("play=started 0\n");
    else
      printf("play=failed %d\n", errno);
  }
  return 0;
}
