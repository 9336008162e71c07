// lnch_pack_run: the pack driver of a run, on the work thread: the port's HD
// pack tool (lmrk-hdpack, in the game folder) run on a plan of the pack the
// release list publishes, followed through its status lines in both bars
// (its download in the upper one, its install in the lower one). The tool
// holds the pack's own lock, never the port's; it ends with the launcher and
// with a closed window like the build.
#pragma once
#include "pack_plan.h"

// The port's HD pack tool and the plan file it is handed, in the game folder.
constexpr const char PACK_TOOL[] = "lmrk-hdpack";
constexpr const char PACK_PLAN[] = "hd-pack.plan";

// The free space plan's pack asks of the textures folder before its
// download starts (*need, pack_plan_room's) and the space free there
// (*free_bytes, -1 not known; the game folder's while textures is not made
// yet). Any thread.
void pack_room(const PackPlan *plan, long long *need, long long *free_bytes);

// Installs the HD pack of plan with the port's tool. A textures folder
// short of pack_room's need fails it at once, before the tool starts, with
// both sizes and what to do in the lower bar. Sets pack_job (and
// pack_tool_missing) and the bars; the final texts are the caller's. Work
// thread; g_m.lock not held.
void run_pack(const PackPlan *plan);
