// The status rules of the model and the small parsers: ROM names and the
// build script's progress lines; what the launcher makes of the HD pack
// tool's last status line.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "lnch_state.h"
#include "lnch_text.h"
#include "support/show_text.h"

namespace {

// A run that ended in this build with the game built: the base every case of
// the rules table changes.
Lstate built_here(void) {
  // The empty braces zero the whole struct, so version, latest and unsigned_tag start as empty
  // strings and each flag not named below is 0. A field added to Lstate starts at zero here too,
  // and needs a line only if the base should differ.
  Lstate st{};
  // With updates_here at 0 the status line stays at st_no_updates_here whether online is 1, 0 or
  // -1, and even with a newer release in latest. Cases about releases or a missing pack therefore
  // start from ready_with_updates.
  st.updates_here = 0;
  // Three values are in use: 1 for online, 0 for offline and -1 for not known yet. The rules treat
  // -1 like 1 for a missing pack, which still gives st_pack.
  st.online = 1;
  st.update_check = 1;
  st.pack_wanted = 1;
  st.enhanced = 1;
  st.built = 1;
  st.update_job = JOB_SKIPPED;
  st.build_job = JOB_DONE;
  st.pack_job = JOB_SKIPPED;
  return st;
}

// Updates and the HD pack handled here, pack installed, nothing pending.
Lstate ready_with_updates(void) {
  // Starts from built_here, so a change to that base moves the cases of both. latest stays empty,
  // which means no newer release is known until a case writes one.
  Lstate st = built_here();
  st.updates_here = 1;
  st.pack_installed = 1;
  st.update_job = JOB_DONE;
  st.pack_job = JOB_DONE;
  // The installed version that the release cases compare with: v3.3 in latest counts as newer,
  // v3.2 as the same and v3.1 as older.
  strcpy(st.version, "v3.2");
  return st;
}

}  // namespace

// ---------------------------------------------------------------- [rules] --

TEST(StatusRules, PlayAndStatusLine) {
  // A row takes a base state, lets edit change it, and names the two answers wanted from that one
  // state: whether PLAY is offered, and the key of the status line. The two are independent, as
  // PLAY can stay at 1 while the line says st_failed.
  struct Case {
    const char *name;
    Lstate (*base)(void);
    // The lambdas capture nothing, which is what lets them convert to this plain function pointer.
    // A case that captured a local would not compile.
    void (*edit)(Lstate &);
    int play;
    const char *key;
  } cases[] = {
      {"built in this build, online", built_here, [](Lstate &) {}, 1, "st_no_updates_here"},
      {"built in this build, offline", built_here, [](Lstate &s) { s.online = 0; }, 1,
       "st_no_updates_here"},
      {"built in this build, online unknown", built_here, [](Lstate &s) { s.online = -1; }, 1,
       "st_no_updates_here"},
      {"build skipped", built_here, [](Lstate &s) { s.build_job = JOB_SKIPPED; }, 1,
       "st_no_updates_here"},
      {"no ROM", built_here,
       [](Lstate &s) {
         s.need_rom = 1;
         s.built = 0;
         s.build_job = JOB_IDLE;
       },
       0, "st_rom"},
      {"no ROM while the build runs", built_here,
       [](Lstate &s) {
         // built is still 1 and need_rom is 1, yet the line is st_building: a running build is
         // named before the missing ROM, and it takes PLAY away even from a built game.
         s.need_rom = 1;
         s.build_job = JOB_RUNNING;
       },
       0, "st_building"},
      {"update zip waiting", built_here, [](Lstate &s) { s.update_zip = 1; }, 0, "st_building"},
      {"not built", built_here, [](Lstate &s) { s.built = 0; }, 0, "st_building"},
      {"pack tool missing, classic", built_here,
       [](Lstate &s) {
         // The missing tool counts only in enhanced mode. With enhanced at 0 the line is
         // unchanged, while the next case leaves enhanced at 1 and gets st_failed.
         s.pack_tool_missing = 1;
         s.enhanced = 0;
       },
       1, "st_no_updates_here"},
      // A failed pack never takes PLAY away: Modern plays without it.
      {"pack tool missing, enhanced", built_here, [](Lstate &s) { s.pack_tool_missing = 1; }, 1,
       "st_failed"},
      {"pack failed", built_here, [](Lstate &s) { s.pack_job = JOB_FAILED; }, 1, "st_failed"},
      {"pack done", built_here, [](Lstate &s) { s.pack_job = JOB_DONE; }, 1, "st_no_updates_here"},
      // Its download and unpack beside the installed pack leave PLAY; its
      // final exchange does not.
      {"pack downloading", built_here,
       [](Lstate &s) {
         s.pack_job = JOB_RUNNING;
         s.downloading = DOWNLOADING_PACK;
       },
       1, "st_pack"},
      {"pack putting itself in place", built_here,
       [](Lstate &s) {
         // The same running job as in the case above and the same key, but pack_swap in place of
         // downloading turns PLAY from 1 to 0.
         s.pack_job = JOB_RUNNING;
         s.pack_swap = 1;
       },
       0, "st_pack"},
      {"another launcher at work on the port", built_here, [](Lstate &s) { s.port_busy = 1; }, 0,
       "st_no_updates_here"},
      {"build failed", built_here, [](Lstate &s) { s.build_job = JOB_FAILED; }, 0, "st_failed"},
      {"build failed, no ROM", built_here,
       [](Lstate &s) {
         // Two reasons at once: the failed build is named before the missing ROM, so the key is
         // st_failed and not st_rom.
         s.build_job = JOB_FAILED;
         s.need_rom = 1;
       },
       0, "st_failed"},
      // A failed, refused or set-aside update keeps PLAY for the version
      // installed; the status line still says what happened.
      {"update failed", built_here, [](Lstate &s) { s.update_job = JOB_FAILED; }, 1, "st_failed"},
      {"newer release, its update failed", ready_with_updates,
       [](Lstate &s) {
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_FAILED;
       },
       1, "st_failed"},
      {"newer release set aside", ready_with_updates,
       [](Lstate &s) {
         // Without the update set aside and its job skipped, v3.3 over v3.2 would read
         // st_updating, as in the case "newer release" below. Here it reads st_ready.
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_SKIPPED;
         s.update_aside = 1;
       },
       1, "st_ready"},
      {"build after an update failed, rolled back", ready_with_updates,
       [](Lstate &s) {
         // A failed build normally takes PLAY away. update_undone is what gives it back here,
         // together with built at 1; the next two cases drop one of these each and lose PLAY.
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_FAILED;
         s.build_job = JOB_FAILED;
         s.update_aside = 1;
         s.update_undone = 1;
       },
       1, "st_failed"},
      {"build after an update failed, game not whole", ready_with_updates,
       [](Lstate &s) {
         s.update_job = JOB_FAILED;
         s.build_job = JOB_FAILED;
         s.update_aside = 1;
         s.update_undone = 1;
         s.built = 0;
       },
       0, "st_failed"},
      {"build after an update failed, set aside, the version before not built again",
       ready_with_updates,
       [](Lstate &s) {
         // update_undone stays 0, so built at 1 is not enough to play: the game on disk cannot be
         // counted as matching the version installed.
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_FAILED;
         s.build_job = JOB_FAILED;
         s.update_aside = 1;
       },
       0, "st_failed"},
      // No release publishes a pack: Modern plays without one.
      {"pack wanted, none published", ready_with_updates,
       [](Lstate &s) {
         // pack_none changes the answer for a missing pack from st_pack, something to fetch, to
         // st_no_pack. PLAY is 1 either way.
         s.pack_installed = 0;
         s.pack_none = 1;
       },
       1, "st_no_pack"},
      {"pack wanted, none published, offline since", ready_with_updates,
       [](Lstate &s) {
         // Offline is named before the unpublished pack: the same state with online at 1 gives
         // st_no_pack.
         s.pack_installed = 0;
         s.pack_none = 1;
         s.online = 0;
       },
       1, "st_offline"},
      // An update's download leaves PLAY; its apply is a build, and the
      // downloaded update waiting for it takes PLAY away.
      {"update downloading", built_here,
       [](Lstate &s) {
         s.update_job = JOB_RUNNING;
         s.downloading = DOWNLOADING_UPDATE;
       },
       1, "st_updating"},
      {"update downloaded, its apply next", built_here,
       [](Lstate &s) {
         // No download runs any more, but update_zip is set, and that alone is enough to take PLAY
         // away. The key remains st_updating because the update job is still running, where a
         // waiting zip by itself reads st_building.
         s.update_job = JOB_RUNNING;
         s.update_zip = 1;
       },
       0, "st_updating"},
      {"update applied", built_here,
       [](Lstate &s) {
         // Both jobs run at once, and the update names the line: a running build alone would give
         // st_building.
         s.update_job = JOB_RUNNING;
         s.build_job = JOB_RUNNING;
       },
       0, "st_updating"},
      {"update's download stopped for later", ready_with_updates,
       [](Lstate &s) {
         // later replaces st_updating with st_playable. The newer release is still known, but the
         // game is neither being updated nor up to date.
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_SKIPPED;
         s.later = DOWNLOADING_UPDATE;
       },
       1, "st_playable"},
      {"pack wanted, missing, online", ready_with_updates, [](Lstate &s) { s.pack_installed = 0; },
       1, "st_pack"},
      {"pack wanted, missing, online unknown", ready_with_updates,
       [](Lstate &s) {
         s.pack_installed = 0;
         s.online = -1;
       },
       1, "st_pack"},
      {"pack's download stopped for later", ready_with_updates,
       [](Lstate &s) {
         s.pack_installed = 0;
         s.later = DOWNLOADING_PACK;
       },
       1, "st_playable"},
      {"pack wanted, missing, offline", ready_with_updates,
       [](Lstate &s) {
         // Being offline outranks the missing pack, since st_pack would announce a download that
         // cannot start. With online at -1, two cases above, st_pack is still given.
         s.pack_installed = 0;
         s.online = 0;
       },
       1, "st_offline"},
      {"pack not wanted, missing", ready_with_updates,
       [](Lstate &s) {
         s.pack_installed = 0;
         s.pack_wanted = 0;
       },
       1, "st_ready"},
      {"ready", ready_with_updates, [](Lstate &) {}, 1, "st_ready"},
      {"ready, offline", ready_with_updates, [](Lstate &s) { s.online = 0; }, 1, "st_offline"},
      {"newer release", ready_with_updates,
       [](Lstate &s) {
         // The job has to be put back to JOB_IDLE, because the base has it done. With JOB_DONE
         // left in place, as in the next case, the same newer release reads st_ready.
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_IDLE;
       },
       1, "st_updating"},
      {"newer release, update done", ready_with_updates, [](Lstate &s) { strcpy(s.latest, "v3.3"); },
       1, "st_ready"},
      {"newer release, automatic updates off", ready_with_updates,
       [](Lstate &s) {
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_IDLE;
         s.update_check = 0;
       },
       1, "st_ready"},
      {"newer release, offline", ready_with_updates,
       [](Lstate &s) {
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_IDLE;
         s.online = 0;
       },
       1, "st_offline"},
      {"newer release, not handled here", built_here,
       [](Lstate &s) {
         // The base leaves version empty, so both tags are written to make v3.3 truly newer.
         // updates_here at 0 still decides the line.
         strcpy(s.version, "v3.2");
         strcpy(s.latest, "v3.3");
         s.update_job = JOB_IDLE;
       },
       1, "st_no_updates_here"},
      {"older release", ready_with_updates,
       [](Lstate &s) {
         strcpy(s.latest, "v3.1");
         s.update_job = JOB_IDLE;
       },
       1, "st_ready"},
      {"release of the same version", ready_with_updates,
       [](Lstate &s) {
         strcpy(s.latest, "v3.2");
         s.update_job = JOB_IDLE;
       },
       1, "st_ready"},
      // Offline for want of curl is said as such wherever offline would be.
      {"no curl", ready_with_updates,
       [](Lstate &s) {
         s.online = 0;
         s.no_curl = 1;
       },
       1, "st_no_curl"},
      {"no curl, pack wanted and missing", ready_with_updates,
       [](Lstate &s) {
         // Three conditions hold at once, and the missing curl is named before the missing pack,
         // as plain offline is.
         s.online = 0;
         s.no_curl = 1;
         s.pack_installed = 0;
       },
       1, "st_no_curl"},
      {"no curl, not handled here", built_here,
       [](Lstate &s) {
         s.online = 0;
         s.no_curl = 1;
       },
       1, "st_no_updates_here"},
      // The newest release is not signed: nothing waits, and the game is not up to date.
      {"newer release unsigned", ready_with_updates,
       [](Lstate &s) {
         strcpy(s.unsigned_tag, "v3.3");
         s.update_job = JOB_SKIPPED;
       },
       1, "st_playable"},
      {"unsigned release of the same version", ready_with_updates,
       [](Lstate &s) {
         // An unsigned tag matters only when it is newer than the installed version: v3.2 against
         // v3.2 leaves st_ready.
         strcpy(s.unsigned_tag, "v3.2");
         s.update_job = JOB_SKIPPED;
       },
       1, "st_ready"},
      {"newer release unsigned, pack none published", ready_with_updates,
       [](Lstate &s) {
         // The unpublished pack is named before the unsigned release: st_no_pack, where the
         // unsigned tag alone gives st_playable.
         strcpy(s.unsigned_tag, "v3.3");
         s.update_job = JOB_SKIPPED;
         s.pack_installed = 0;
         s.pack_none = 1;
       },
       1, "st_no_pack"},
  };
  for (const Case &c : cases) {
    Lstate st = c.base();
    c.edit(st);
    EXPECT_EQ(c.play, lstate_can_play(&st)) << c.name;
    EXPECT_STREQ(c.key, lstate_status_key(&st)) << c.name;
  }
}

// Reads the text of the settings file into the three switches the work depends on. Null or empty
// text gives the defaults, 1 for each, and where a key comes twice the last line counts.
TEST(StatusRules, SettingsOfTheWork) {
  struct Case {
    const char *text;
    // pack_wanted depends on two settings: classic mode gives 0 even with hd_pack_download = 1.
    // The mode is matched with its case, so "Enhanced" counts as classic. For the numbers, 2 and
    // -1 count as on, while 0 and words such as "no" or "off" count as off.
    int enhanced, pack_wanted, update_check;
  } cases[] = {
      {nullptr, 1, 1, 1},
      {"", 1, 1, 1},
      {"mode = enhanced  \r\n", 1, 1, 1},
      {"mode = classic\n", 0, 0, 1},
      {"mode = Enhanced\n", 0, 0, 1},
      {"mode =\n", 0, 0, 1},
      {"hd_pack_download = 0\n", 1, 0, 1},
      {"hd_pack_download = no\n", 1, 0, 1},
      {"hd_pack_download = 2\n", 1, 1, 1},
      {"mode = classic\nhd_pack_download = 1\n", 0, 0, 1},
      {"hd_pack_download = 00000000000000000000000000000001\n", 1, 0, 1},  // cut to 31 zeros
      {"update_check = 0\n", 1, 1, 0},
      {"update_check = off\n", 1, 1, 0},
      {"update_check = 1\nupdate_check = 0\n", 1, 1, 0},
      {"update_check = -1\n", 1, 1, 1},
  };
  for (const Case &c : cases) {
    // The three switches start at 0, so an expected 1 shows that lstate_settings wrote the default
    // itself. built and online get odd values beforehand to show that it leaves the rest of the
    // state alone.
    Lstate st{};
    st.built = 7;
    st.online = -1;
    lstate_settings(c.text, &st);
    EXPECT_EQ(c.enhanced, st.enhanced) << show(c.text);
    EXPECT_EQ(c.pack_wanted, st.pack_wanted) << show(c.text);
    EXPECT_EQ(c.update_check, st.update_check) << show(c.text);
    EXPECT_EQ(7, st.built) << "other fields stay: " << show(c.text);
    EXPECT_EQ(-1, st.online) << "other fields stay: " << show(c.text);
  }
}

// The texts a run leaves in both bars at its end, from the model alone:
// what the upper bar says of the release list, which failure stays on show
// in either bar, and the lower bar's status line with what is installed.
TEST(StatusRules, TheRunsFinishedBars) {
  // Makes a new model for each case, with a waiting upper bar and a build line at 99% in the lower
  // one. These leftovers show what model_finish replaces and, in the cases that are not ready,
  // what it keeps.
  auto ended = [] {
    Model m{};
    m.st = built_here();
    strcpy(m.st.version, "v3.2");
    bar_set(&m.dl, "dl_waiting", "", 0.0f, 0);
    bar_set(&m.in, "in_build", "99%", 0.99f, 0);
    return m;
  };
  struct Case {
    const char *name;
    void (*edit)(Model &);
    // The last two arguments of model_finish. ready chooses between the status of a finished run
    // and the line of one that stopped short; verify turns the lower bar into st_verified, unless
    // repairing is set, which gives st_repaired.
    int ready, verify;
    const char *dl;  // key, arg, frac, state
    const char *dl_arg;
    float dl_frac;
    int dl_state;
    const char *in, *in_detail;
    float in_frac;
    int in_state;
  } cases[] = {
      {"online", [](Model &) {}, 1, 0, "dl_done", "", 1, 1, "st_no_updates_here", "v3.2", 1, 1},
      {"with a pack", [](Model &m) { strcpy(m.pack, "hd-pack-3"); }, 1, 0, "dl_done", "", 1, 1,
       "st_no_updates_here", "v3.2 \xC2\xB7 hd-pack-3", 1, 1},
      {"offline", [](Model &m) { m.st.online = 0; }, 1, 0, "st_offline", "", 0, 0,
       "st_no_updates_here", "v3.2", 1, 1},
      {"no curl",
       [](Model &m) {
         m.st.online = 0;
         m.st.no_curl = 1;
       },
       1, 0, "st_no_curl", "", 0, 0, "st_no_updates_here", "v3.2", 1, 1},
      {"a newer release nobody signed", [](Model &m) { strcpy(m.st.unsigned_tag, "v3.3"); }, 1, 0,
       "dl_unsigned", "v3.3", 0, 1, "st_no_updates_here", "v3.2", 1, 1},
      {"a newer release, the check off",
       [](Model &m) {
         // With the check off the newer release is only announced: update_available with the tag
         // as its argument, in a full bar with state 1.
         m.st.update_check = 0;
         strcpy(m.st.latest, "v3.3");
       },
       1, 0, "update_available", "v3.3", 1, 1, "st_no_updates_here", "v3.2", 1, 1},
      {"VERIFY", [](Model &) {}, 1, 1, "dl_done", "", 1, 1, "st_verified", "v3.2", 1, 1},
      {"repaired, VERIFY or not", [](Model &m) { m.st.repairing = 1; }, 1, 1, "dl_done", "", 1, 1,
       "st_repaired", "v3.2", 1, 1},
      {"a failure in the upper bar stays", [](Model &m) { bar_set(&m.dl, "err_x", "", 0.3f, 2); },
       1, 0, "err_x", "", 0.3f, 2, "st_no_updates_here", "v3.2", 1, 1},
      {"a failed update keeps both its lines",
       [](Model &m) {
         // State 2 marks a failure. The lower bar keeps its key, fraction and state, but its
         // detail still becomes the installed version, v3.2. The upper bar is left as it was, with
         // v3.3 as its argument.
         m.st.update_job = JOB_FAILED;
         bar_set(&m.dl, "dl_update", "", 0.0f, 0, "v3.3");
         bar_set(&m.in, "err_download", "", 0.0f, 2, "v3.3");
       },
       1, 0, "dl_update", "v3.3", 0, 0, "err_download", "v3.2", 0, 2},
      // A pack that failed, in its download or before, says Modern plays
      // without it, where it stopped; its reason stays below.
      {"a pack failed in its download",
       [](Model &m) {
         // The key changes to dl_pack_without and its argument is cleared, but the fraction stays
         // at 0.25, where the download stopped. The failure below keeps its key and gains the
         // version and the installed pack as detail.
         m.st.pack_job = JOB_FAILED;
         strcpy(m.pack, "hd-pack-2");
         bar_set(&m.dl, "dl_pack", "5 MB", 0.25f, 0, "1", "2");
         bar_set(&m.in, "err_hdpack", "", 0.0f, 2, "offline");
       },
       1, 0, "dl_pack_without", "", 0.25f, 0, "err_hdpack", "v3.2 \xC2\xB7 hd-pack-2", 0, 2},
      {"a pack failed before its download",
       [](Model &m) {
         // The upper bar still holds dl_waiting here, so the failed job itself, not a dl_pack
         // line, brings dl_pack_without.
         m.st.pack_job = JOB_FAILED;
         bar_set(&m.in, "err_hdpack_local", "", 0.0f, 2);
       },
       1, 0, "dl_pack_without", "", 0, 0, "err_hdpack_local", "v3.2", 0, 2},
      // Later: the download stopped where it was, to go on at the next start.
      {"the update's download stopped for later",
       [](Model &m) {
         // updates_here must be set, or the lower bar would read st_no_updates_here in place of
         // st_playable.
         m.st.updates_here = 1;
         m.st.update_job = JOB_SKIPPED;
         m.st.later = DOWNLOADING_UPDATE;
         strcpy(m.st.latest, "v3.3");
         bar_set(&m.dl, "dl_update", "3 MB / 9 MB", 0.3f, 0, "v3.3");
       },
       1, 0, "dl_later", "", 0.3f, 0, "st_playable", "v3.2", 1, 1},
      {"the pack's download stopped for later",
       [](Model &m) {
         m.st.updates_here = 1;
         m.st.pack_job = JOB_SKIPPED;
         m.st.later = DOWNLOADING_PACK;
         bar_set(&m.dl, "dl_pack", "3 MB / 9 MB", 0.3f, 0, "1", "2");
       },
       1, 0, "dl_later", "", 0.3f, 0, "st_playable", "v3.2", 1, 1},
      {"the pack skipped: not wanted any more",
       [](Model &m) {
         // later is set as in the case above, but pack_wanted at 0 wins in the upper bar:
         // dl_pack_without and not dl_later, since nothing will go on at the next start.
         m.st.updates_here = 1;
         m.st.pack_wanted = 0;
         m.st.pack_job = JOB_SKIPPED;
         m.st.later = DOWNLOADING_PACK;
         bar_set(&m.dl, "dl_pack", "3 MB / 9 MB", 0.3f, 0, "1", "2");
       },
       1, 0, "dl_pack_without", "", 0.3f, 0, "st_playable", "v3.2", 1, 1},
      {"not ready, no ROM",
       [](Model &m) {
         m.st.need_rom = 1;
         bar_set(&m.in, "dl_waiting", "", 0.0f, 0);
       },
       0, 0, "dl_waiting", "", 0, 0, "st_rom", "", 0, 0},
      {"not ready, a damaged copy removed",
       [](Model &m) {
         // Without a ROM the lower bar normally asks for one with st_rom; repairing changes that
         // to rom_copy_damaged.
         m.st.need_rom = 1;
         m.st.repairing = 1;
       },
       0, 0, "dl_waiting", "", 0, 0, "rom_copy_damaged", "", 0, 0},
      {"not ready, a failure on show",
       [](Model &m) {
         // The failure outranks st_rom. Its detail stays empty, because the version is added only
         // when the run ends ready.
         m.st.need_rom = 1;
         bar_set(&m.in, "err_port_busy", "", 0.0f, 2);
       },
       0, 0, "dl_waiting", "", 0, 0, "err_port_busy", "", 0, 2},
      {"not ready with a ROM: the build's own line", [](Model &) {}, 0, 0, "dl_waiting", "", 0, 0,
       "in_build", "99%", 0.99f, 0},
  };
  for (const Case &c : cases) {
    Model m = ended();
    c.edit(m);
    model_finish(&m, c.ready, c.verify);
    EXPECT_STREQ(m.dl.key, c.dl) << c.name;
    EXPECT_STREQ(m.dl.arg[0], c.dl_arg) << c.name;
    EXPECT_FLOAT_EQ(m.dl.frac, c.dl_frac) << c.name;
    EXPECT_EQ(m.dl.state, c.dl_state) << c.name;
    EXPECT_STREQ(m.in.key, c.in) << c.name;
    EXPECT_STREQ(m.in.detail, c.in_detail) << c.name;
    EXPECT_FLOAT_EQ(m.in.frac, c.in_frac) << c.name;
    EXPECT_EQ(m.in.state, c.in_state) << c.name;
  }
}

// A failed copy's errno as the player reads it: a word for the common ones,
// the number for any other.
TEST(StatusRules, CopyErrorWords) {
  struct Case {
    long err;
    const char *key;
  } cases[] = {
      {ENOSPC, "why_disk_full"}, {EDQUOT, "why_disk_full"}, {ENOENT, "why_gone"},
      {EACCES, "why_denied"},    {EPERM, "why_denied"},     {EROFS, "why_read_only"},
      {EIO, "why_io"},           {EFBIG, "why_too_large"},  {ENOTDIR, "error 20"},
      {-3, "error -3"},
  };
  for (const Case &c : cases) {
    // Holds the text for an errno without a word of its own, such as "error 20" for ENOTDIR on
    // Linux. The returned key may point into it, so it has to live as long as key is used.
    char number[32] = "";
    const char *key = copy_error_key(c.err, number, sizeof number);
    EXPECT_STREQ(key, c.key) << c.err;
    // tr() hands back the key itself when it has no text for it, so an equal string means the
    // player would see a raw key.
    if (strncmp(c.key, "why_", 4) == 0) {
      EXPECT_STRNE(tr(key), key) << "no text for " << key;
    }
  }
}

// ---------------------------------------------------------- [build lines] --

TEST(BuildLine, ProtocolLines) {
  struct Case {
    const char *line;
    // 1 is a progress line, 2 the failure line and 0 anything else. Only line ends are cut from
    // the text: "a\rb  " keeps its inner carriage return and its blanks. The fraction must lie
    // from 0 to 1, and a blank, not a tab, must part it from the text.
    int result;
    float frac;  // -7 when nothing may be stored
    const char *text;
  } cases[] = {
      {"progress 0.5 Checking your ROM", 1, 0.5f, "Checking your ROM"},
      {"progress 0.5", 1, 0.5f, ""},
      {"progress   0.25    Done", 1, 0.25f, "Done"},
      {"progress 1 Done\r\n", 1, 1.0f, "Done"},
      {"progress 0 \n", 1, 0.0f, ""},
      {"progress 0.999 x", 1, 0.999f, "x"},
      {"progress 1e-1 tenth", 1, 0.1f, "tenth"},
      {"progress 0.5 a\rb  \r\n", 1, 0.5f, "a\rb  "},
      {"progress 0.5x text", 0, -7, ""},
      {"progress 1.5 text", 0, -7, ""},
      {"progress -0.1 text", 0, -7, ""},
      {"progress nan text", 0, -7, ""},
      {"progress inf text", 0, -7, ""},
      {"progress", 0, -7, ""},
      {"progress ", 0, -7, ""},
      {"progress \r\n", 0, -7, ""},
      {"progress  \t\r\n", 0, -7, ""},
      {"progress 0.5\ttext", 0, -7, ""},
      {"progressive 0.5", 0, -7, ""},
      {" progress 0.5 x", 0, -7, ""},
      {"Progress 0.5 x", 0, -7, ""},
      {"", 0, -7, ""},
      {nullptr, 0, -7, ""},
      {"BUILD FAILED: missing tool", 2, -7, "BUILD FAILED: missing tool"},
      {"BUILD FAILED: missing tool\r\n", 2, -7, "BUILD FAILED: missing tool"},
      {"BUILD FAILED", 2, -7, "BUILD FAILED"},
      {"BUILD FAILE", 0, -7, ""},
  };
  for (const Case &c : cases) {
    // -7 lies outside the valid range and "stale" is no expected text, so a result of 0 or 2 must
    // leave frac untouched, while text is always written, empty for a line that is not recognised.
    float frac = -7;
    char text[160] = "stale";
    int got = parse_build_line(c.line, &frac, text, sizeof text);
    EXPECT_EQ(c.result, got) << show(c.line);
    EXPECT_FLOAT_EQ(c.frac, frac) << show(c.line);
    EXPECT_STREQ(c.text, text) << show(c.line);
  }
}

TEST(BuildLine, TextIsCutToTheBuffer) {
  float frac = 0;
  // Room for four characters and the terminator: "abcdefgh" becomes "abcd". The failure line below
  // is recognised in full before it is cut, so it still returns 2 with "BUIL" as its text.
  char text[5];
  EXPECT_EQ(1, parse_build_line("progress 0.5 abcdefgh", &frac, text, sizeof text));
  EXPECT_STREQ("abcd", text);
  EXPECT_EQ(2, parse_build_line("BUILD FAILED: x", &frac, text, sizeof text));
  EXPECT_STREQ("BUIL", text);
  std::string long_text(300, 'y');
  char big[160];
  EXPECT_EQ(1, parse_build_line(("progress 0.5 " + long_text).c_str(), &frac, big, sizeof big));
  EXPECT_EQ(159u, strlen(big));
  EXPECT_EQ(1, parse_build_line("progress 0.5 abc", &frac, nullptr, 0)) << "no text buffer";
}

// The reason line the script prints before its "BUILD FAILED" line: one
// word the launcher can look up, then an argument that may hold anything.
TEST(BuildLine, ReasonLines) {
  // A word of exactly BUILD_WORD_MAX letters is accepted, and the row with one more "w" is
  // rejected as a whole, not cut. The limit belongs to the parser, apart from the size of the
  // caller's buffer.
  const std::string longest(BUILD_WORD_MAX, 'w');
  struct Case {
    std::string line;
    int result;
    std::string word, arg;
  } cases[] = {
      {"failed tool unzip", 1, "tool", "unzip"},
      {"failed rom_missing rom/My Game (EU).nds\r\n", 1, "rom_missing", "rom/My Game (EU).nds"},
      {"failed not_ds", 1, "not_ds", ""},
      {"failed not_ds\n", 1, "not_ds", ""},
      {"failed other_game  two  blanks ", 1, "other_game", " two  blanks "},
      {"failed " + longest + " x", 1, longest, "x"},
      {"failed " + longest + "w x", 0, "", ""},
      {"failed Tool unzip", 0, "", ""},
      {"failed tool\tunzip", 0, "", ""},
      {"failed ", 0, "", ""},
      {"failed  tool", 0, "", ""},
      {"failed", 0, "", ""},
      {"failedtool x", 0, "", ""},
      {"BUILD FAILED: x", 0, "", ""},
      {"progress 0.5 x", 0, "", ""},
  };
  for (const Case &c : cases) {
    // One byte more than the longest word, for the terminator. "stale" shows that a rejected line
    // empties both buffers.
    char word[BUILD_WORD_MAX + 1] = "stale", arg[160] = "stale";
    EXPECT_EQ(c.result, parse_build_reason(c.line.c_str(), word, sizeof word, arg, sizeof arg))
        << show(c.line.c_str());
    EXPECT_EQ(c.word, word) << show(c.line.c_str());
    EXPECT_EQ(c.arg, arg) << show(c.line.c_str());
  }
  char word[4] = "x", arg[4] = "x";
  EXPECT_EQ(0, parse_build_reason(nullptr, word, sizeof word, arg, sizeof arg));
  EXPECT_STREQ("", word);
  // Cut to the buffers, always terminated.
  EXPECT_EQ(1, parse_build_reason("failed abcdef 123456", word, sizeof word, arg, sizeof arg));
  // A small buffer only shortens the word: "abcdef" is within the parser's limit, so the line is
  // accepted and three letters are stored.
  EXPECT_STREQ("abc", word);
  EXPECT_STREQ("123", arg);
}

// A bar's third conversion is a list of text keys, said in the language of
// the moment.
TEST(BarLabel, ListOfKeysInTheCurrentLanguage) {
  struct Case {
    const char *keys;
    int lang;
    const char *shown;
  } cases[] = {
      {"region_european", 1, "European"},
      {"region_european region_american", 1, "European or American"},
      {"region_european region_american", 3, "europäische oder amerikanische"},
      {" region_japanese  region_european region_american ", 2, "japonaise, européenne ou américaine"},
      {"", 1, ""},
      {nullptr, 1, ""},
  };
  for (const Case &c : cases) {
    // The language is global to the process, so it is set again for each case and put back to
    // English at the end of the test, for the tests that follow.
    tr_set_language(c.lang);
    char got[128];
    list_words(c.keys, got, sizeof got);
    EXPECT_STREQ(c.shown, got) << show(c.keys);
  }
  Bar b{};
  // The bar is filled while another language is current and read after the switch to Italian. The
  // Italian label shows that the bar stores keys and that bar_label looks them up when it is
  // drawn; the file name has no text and passes through unchanged.
  bar_set(&b, "rom_region_needs", "", 0, 2, "J.nds", "region_japanese", "region_european region_american");
  tr_set_language(4);
  char label[256];
  bar_label(&b, label, sizeof label);
  EXPECT_STREQ("J.nds è la versione giapponese: Lumarka richiede la versione europea o americana", label);
  tr_set_language(1);
  // Eleven characters and the terminator, exactly "European or", so the cut falls before the blank
  // and the next word.
  char small[12];
  list_words("region_european region_american", small, sizeof small);
  EXPECT_STREQ("European or", small);
}

// --------------------------------------------------------- [pack outcome] --

TEST(PackStatus, Outcome) {
  // One status for each kind of last line the rows need. They come from the real parser and not by
  // hand, so the test also covers how parse_pack_status and pack_outcome fit together.
  PackStatus offline{}, download_err{}, other_err{}, progress{}, install{};
  parse_pack_status("failed   offline: no route\r\n", &offline);
  parse_pack_status("failed download interrupted", &download_err);
  parse_pack_status("failed disk full", &other_err);
  parse_pack_status("download 1 2 1 1", &progress);
  parse_pack_status("install 1 2", &install);
  struct Case {
    // wanted at 0 gives 4 whatever the rest says. Otherwise a run result of 0 gives 0, 2 gives 3,
    // and only 1 looks at the status: offline, a failed download or a download in progress gives
    // 1, the rest 2. has_status at 0 gives 2 even when a status is passed.
    int wanted, run_result, has_status;
    const PackStatus *status;
    int expected;
  } cases[] = {
      {0, 1, 1, &offline, 4}, {0, 0, 0, nullptr, 4},   {0, 2, 0, nullptr, 4},
      {1, 0, 1, &offline, 0}, {1, 2, 1, &offline, 3},  {1, -1, 1, &offline, 2},
      {1, 7, 0, nullptr, 2},  {1, 1, 0, &offline, 2},  {1, 1, 1, &offline, 1},
      {1, 1, 1, &download_err, 1}, {1, 1, 1, &other_err, 2}, {1, 1, 1, &progress, 1},
      {1, 1, 1, &install, 2}, {1, 1, 1, nullptr, 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, pack_outcome(c.wanted, c.run_result, c.has_status, c.status))
        << "wanted " << c.wanted << " run " << c.run_result << " has_status " << c.has_status
        << " kind " << (c.status ? c.status->kind : 0) << " text "
        << (c.status ? c.status->text : "");
}

// ------------------------------------------------------- [build failures] --

TEST(BuildFailures, EachWordOffersWhatItsRowSays) {
  struct Case {
    // The word must match its row exactly: a trailing blank or capitals find nothing, and neither
    // does null.
    const char *word;
    int offer;  // -1: no row, the script's English line is shown
  } cases[] = {
      {"not_ds", OFFER_CHOOSE_ROM},    {"other_region", OFFER_CHOOSE_ROM},
      {"zip_password", OFFER_CHOOSE_ROM}, {"usage", OFFER_CHOOSE_ROM},
      {"no_space", OFFER_LOG},         {"tool", OFFER_LOG},
      {"zip_unpack", OFFER_LOG},       {"update_top_folder", OFFER_LOG},
      {"update_undone_unbuilt", OFFER_LOG},
      {"nonsense", -1},                {"", -1},
      {"not_ds ", -1},                 {"NOT_DS", -1},
      {nullptr, -1},
  };
  for (const Case &c : cases) {
    const BuildFailure *f = build_failure(c.word);
    EXPECT_EQ(c.offer, f ? f->offer : -1) << show(c.word);
  }
}

TEST(BuildFailures, TheTableAndTheTextsKnowTheSameWords) {
  // Every failure text has its row, and every row its text in every
  // language; a text that offers CHOOSE THE ROM names that button, in the
  // player's words, and one that offers the log does not.
  int rows = 0;
  // Walks the text table by index and picks the keys starting with "bf_", so a failure text added
  // there is checked without a change to this test.
  for (int i = 0; i < TEXT_ROWS; i++) {
    const char *key = tr_key(i);
    if (strncmp(key, "bf_", 3) != 0) continue;
    rows++;
    // Skips the three characters of "bf_": the failures' table holds the bare word, as the build
    // script prints it.
    const BuildFailure *f = build_failure(key + 3);
    ASSERT_NE(f, nullptr) << key << " has no row in the failures' table";
    for (int lang = 1; lang <= 5; lang++) {
      const char *text = tr_in(key, lang);
      // Compares pointers on purpose: tr_in returning the key pointer itself means it found no
      // text. The assertion also stops the test before an empty text reaches the search below.
      ASSERT_TRUE(text != key && *text) << key << " in language " << lang;
      // The equality works both ways: a row that offers the ROM choice must name the button in its
      // text, and a row that offers the log must not. The button's label is looked up in the same
      // language as the text.
      EXPECT_EQ(f->offer == OFFER_CHOOSE_ROM, strstr(text, tr_in("choose_rom", lang)) != nullptr)
          << key << " in language " << lang << ": " << text;
    }
  }
  // Without this the test would pass with nothing checked if the prefix of the keys ever changed.
  EXPECT_GT(rows, 0);
}
