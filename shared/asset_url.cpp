// asset_url: the download rule. The address is checked as text, the way
// curl will read it: a blank or control character could end it early or
// smuggle a header, and a user part ("localhost:80@elsewhere") would send
// plain http off this machine. Pure; any thread.
#include "asset_url.h"

#include <string.h>

int asset_url_allowed(const char *url) {
  if (!url) return 0;
  for (const char *c = url; *c; c++)
    if ((unsigned char)*c <= ' ' || *c == 0x7f) return 0;
  if (strncmp(url, "https://", 8) == 0) return url[8] != 0 && url[8] != '/';
  if (strncmp(url, "http://", 7) != 0) return 0;
  const char *host = url + 7;
  // "http://localhost:80@elsewhere/" goes elsewhere: no user part at all.
  const char *slash = strchr(host, '/');
  const char *at = strchr(host, '@');
  if (at && (!slash || at < slash)) return 0;
  static const char *const LOCAL[] = {"127.0.0.1", "localhost"};
  for (const char *h : LOCAL) {
    size_t n = strlen(h);
    if (strncmp(host, h, n) == 0 && (host[n] == 0 || host[n] == ':' || host[n] == '/'))
      return 1;
  }
  return 0;
}
