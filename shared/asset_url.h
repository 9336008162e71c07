// asset_url: the one rule of what the port may download. The launcher's
// update and the HD pack tool both fetch addresses that came from outside
// (the release list, the plan), and both pass them through this rule before
// curl ever sees them: https to any host, plain http only to this machine,
// where the tests serve their releases. Pure; any thread.
#pragma once

// 1 when url may be downloaded: "https://" and a host, or plain "http://" to
// 127.0.0.1 or localhost (with or without a port). 0 for any other scheme or
// host, and for blanks or control characters anywhere in it.
int asset_url_allowed(const char *url);
