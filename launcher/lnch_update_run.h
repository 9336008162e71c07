// lnch_update_run: the update step of a run, on the work thread: the newest
// release's zip downloaded and checked (lnch_update), then applied by the
// build script with the port's lock held across both, and a failed update
// undone so that the version before plays again. A failed or refused update
// never takes the installed game away.
#pragma once
#include "lnch_assets.h"

// The update's download (asset not null; null: a verified update an earlier
// run left in place is only applied) and its apply through the build. 1 the
// game is ready for the finish; 0 it is not. Sets update_job, the upper bar
// during the download and the lower bar's failure. Work thread; g_m.lock
// not held.
int update_and_build(const UpdateAsset *asset);
