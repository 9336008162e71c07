// lnch_releases: the release list of a run, on the work thread: from
// releases.json in the folder LMRK_UPDATE_SOURCE names, or from the code
// host's API through curl (given up when the window closes). From the list
// come the news, the release an update would come from and the newest HD
// pack. Nothing here touches g_m: the run puts what it brings into the model.
#pragma once
#include "lnch_assets.h"
#include "lnch_proc.h"
#include "lnch_state.h"
#include "pack_plan.h"

// What one fetch of the release list brought.
struct ReleaseList {
  NewsItem news[3];     // the newest releases, titles from the local notes of the run's language
  int news_count;       // 0..3; 0 means offline
  UpdateAsset asset;    // the release an update would come from; its tag empty when none
  char unsigned_tag[32];  // the newest release when its Linux zip is not signed, else ""
  PackPlan plan;        // the newest published HD pack, when has_pack
  int has_pack;         // 1 a release publishes an HD pack
  int no_curl;          // 1 there is no list because curl is not installed
};

// Fetches the release list into *out (zeroed first). notes_lang ("" English,
// "fr", ...) names the notes whose titles the news take. With updates 0 the
// asset and the pack are not looked for (a port without update.pub). 1
// online: at least one release came; 0 otherwise. Work thread (curl's reply
// is read into the module's line buffer); g_m.lock not held.
int releases_fetch(const char *notes_lang, int updates, ReleaseList *out);

// The whole output of p (curl's reply) as one text the caller frees: its
// lines joined by line feeds again, without one after a piece of a line
// longer than the pipe buffer. Null when it grew past 8 MiB or memory ran
// out; the output is then not read to its end and the caller stops the
// child. Work thread (it reads into the module's line buffer).
char *reply_read(Proc *p);
