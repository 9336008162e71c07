// lnch_assets: the release list's assets, read with cJSON (which never
// throws and bounds its nesting), so the update the launcher would take is
// chosen from the very list the news comes from. Pure; any thread.
#include "lnch_assets.h"

#include <cjson/cJSON.h>
#include <stdio.h>
#include <string.h>

#include "minisig.h"
#include "update.h"

// ------------------------------------------------------------ [constants] --

static constexpr char ZIP_SUFFIX[] = "-linux-x86_64.zip";
static constexpr char SIG_SUFFIX[] = ".minisig";
static constexpr char DIGEST_PREFIX[] = "sha256:";
static constexpr char PACK_PREFIX[] = "hd-pack-";

// -------------------------------------------------------------- [helpers] --


static int ends_with(const char *s, const char *tail) {
  size_t n = strlen(s), t = strlen(tail);
  return n > t && strcmp(s + n - t, tail) == 0;
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int release_digest(const char *s, unsigned char out[32]) {
  size_t p = sizeof DIGEST_PREFIX - 1;
  if (strncmp(s, DIGEST_PREFIX, p) != 0 || strlen(s) != p + 64) return 0;
  for (int i = 0; i < 32; i++) {
    int hi = hex_digit(s[p + 2 * i]), lo = hex_digit(s[p + 2 * i + 1]);
    if (hi < 0 || lo < 0) return 0;
    out[i] = (unsigned char)(hi * 16 + lo);
  }
  return 1;
}

// An asset's address and size, when both are usable. 1 taken.
static int take_file(const cJSON *asset, char url[1024], long long *size) {
  const char *u = release_string(asset, "browser_download_url");
  const cJSON *n = cJSON_GetObjectItemCaseSensitive(asset, "size");
  if (!u || strlen(u) >= 1024 || !asset_url_allowed(u)) return 0;
  // A size must be a whole number of bytes that a double holds exactly.
  if (!cJSON_IsNumber(n) || !(n->valuedouble >= 1 && n->valuedouble <= 9007199254740992.0) ||
      n->valuedouble != (double)(long long)n->valuedouble)
    return 0;
  strcpy(url, u);
  *size = (long long)n->valuedouble;
  return 1;
}

// The Linux zip of one release and its signature into *out: ASSETS_SIGNED
// both; ASSETS_UNSIGNED the zip alone (only the tag kept); ASSETS_NONE no
// usable zip.
static int take_release(const cJSON *rel, UpdateAsset *out) {
  *out = UpdateAsset{};
  const char *tag = release_string(rel, "tag_name");
  if (!tag || strlen(tag) >= sizeof out->tag || version_key(tag) < 0) return 0;
  if (release_true(rel, "draft") || release_true(rel, "prerelease")) return 0;
  const cJSON *assets = cJSON_GetObjectItemCaseSensitive(rel, "assets");
  const cJSON *a;
  const char *zip_name = nullptr;
  cJSON_ArrayForEach(a, assets) {
    const char *name = release_string(a, "name");
    if (!name || !ends_with(name, ZIP_SUFFIX)) continue;
    if (!take_file(a, out->zip_url, &out->size)) continue;
    const char *digest = release_string(a, "digest");
    if (digest && !release_digest(digest, out->sha256)) continue;
    out->has_digest = digest != nullptr;
    zip_name = name;
    break;
  }
  if (!zip_name) return 0;
  size_t zn = strlen(zip_name);
  cJSON_ArrayForEach(a, assets) {
    const char *name = release_string(a, "name");
    if (!name || strlen(name) != zn + sizeof SIG_SUFFIX - 1 || strncmp(name, zip_name, zn) != 0 ||
        strcmp(name + zn, SIG_SUFFIX) != 0)
      continue;
    if (!take_file(a, out->sig_url, &out->sig_size)) continue;
    release_text(out->tag, sizeof out->tag, tag);
    return ASSETS_SIGNED;
  }
  // A zip nobody signed is never fetched: only its tag stays, to be named.
  *out = UpdateAsset{};
  release_text(out->tag, sizeof out->tag, tag);
  return ASSETS_UNSIGNED;
}

// "hd-pack-<N>-<k>.zip" (plain decimal numbers, no sign, no leading zero):
// 1 with *n and *k, N above 0 and k from 1 to PACK_PARTS_MAX; 0 any other
// name.
static int pack_part_name(const char *name, int *n, int *k) {
  if (strncmp(name, PACK_PREFIX, sizeof PACK_PREFIX - 1) != 0) return 0;
  const char *p = name + sizeof PACK_PREFIX - 1;
  long long v[2];
  for (int i = 0; i < 2; i++) {
    if (*p < '1' || *p > '9') return 0;
    v[i] = 0;
    for (; *p >= '0' && *p <= '9'; p++)
      if ((v[i] = v[i] * 10 + (*p - '0')) > 2147483647) return 0;
    if (*p++ != (i == 0 ? '-' : '.')) return 0;
  }
  if (strcmp(p, "zip") != 0 || v[1] > PACK_PARTS_MAX) return 0;
  *n = (int)v[0];
  *k = (int)v[1];
  return 1;
}

// Part k of pack n in rel's assets into *out (null: only whether it is
// there). 1 the part and its signature are usable.
static int take_pack_part(const cJSON *assets, int n, int k, PackPart *out) {
  char zip[64], sig[80];
  snprintf(zip, sizeof zip, "%s%d-%d.zip", PACK_PREFIX, n, k);
  snprintf(sig, sizeof sig, "%s%s", zip, SIG_SUFFIX);
  static thread_local PackPart part;
  part = PackPart{};
  int have_zip = 0, have_sig = 0;
  const cJSON *a;
  cJSON_ArrayForEach(a, assets) {
    const char *name = release_string(a, "name");
    if (!name) continue;
    if (!have_zip && strcmp(name, zip) == 0 && take_file(a, part.url, &part.size)) {
      const char *digest = release_string(a, "digest");
      if (digest && !release_digest(digest, part.sha256)) continue;
      part.has_digest = digest != nullptr;
      have_zip = 1;
    } else if (!have_sig && strcmp(name, sig) == 0 && take_file(a, part.sig_url, &part.sig_size) &&
               part.sig_size <= (long long)MINISIG_FILE_MAX) {
      have_sig = 1;
    }
  }
  if (!have_zip || !have_sig) return 0;
  if (out) *out = part;
  return 1;
}

// The whole pack one release publishes into *out (null: only whether there
// is one), its tag into tag. 1 there is one.
static int take_pack(const cJSON *rel, PackPlan *out, const char **tag) {
  *tag = release_string(rel, "tag_name");
  if (!*tag || strlen(*tag) >= sizeof UpdateAsset{}.tag || version_key(*tag) < 0) return 0;
  if (release_true(rel, "draft") || release_true(rel, "prerelease")) return 0;
  const cJSON *assets = cJSON_GetObjectItemCaseSensitive(rel, "assets");
  int number = 0, parts = 0, n, k;
  const cJSON *a;
  cJSON_ArrayForEach(a, assets) {
    const char *name = release_string(a, "name");
    if (!name || !pack_part_name(name, &n, &k)) continue;
    if (n > number) number = n, parts = 0;
    if (n == number && k > parts) parts = k;
  }
  if (!number) return 0;
  // Every part up to the last one named: a pack with a gap is not whole.
  for (k = 1; k <= parts; k++)
    if (!take_pack_part(assets, number, k, out ? &out->part[k - 1] : nullptr)) return 0;
  if (out) {
    out->number = number;
    out->parts = parts;
  }
  return 1;
}

// --------------------------------------------------------------- [public] --

int releases_each(const char *json, size_t len, int (*take)(const cJSON *rel, void *ctx),
                  void *ctx) {
  cJSON *root = json ? cJSON_ParseWithLength(json, len) : nullptr;
  if (!cJSON_IsArray(root)) {
    cJSON_Delete(root);
    return 0;
  }
  const cJSON *rel;
  cJSON_ArrayForEach(rel, root) {
    if (cJSON_IsObject(rel) && !take(rel, ctx)) break;
  }
  cJSON_Delete(root);
  return 1;
}

const char *release_string(const cJSON *o, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(o, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}

int release_true(const cJSON *o, const char *name) {
  return cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(o, name));
}

void release_text(char *dst, size_t size, const char *src) {
  if (!size) return;
  size_t o = 0;
  const unsigned char *s = (const unsigned char *)src;
  for (; *s && o + 1 < size; s++) {
    int c1 = s[0] == 0xC2 && s[1] >= 0x80 && s[1] <= 0x9F;
    dst[o++] = *s < 0x20 || *s == 0x7F || c1 ? ' ' : (char)*s;
    s += c1;  // the two bytes of a C1 control make one space
  }
  if (*s) {
    // Cut: a character whose last bytes did not fit goes whole.
    size_t lead = o;
    while (lead > 0 && ((unsigned char)dst[lead - 1] & 0xC0) == 0x80) lead--;
    if (lead > 0 && (unsigned char)dst[lead - 1] >= 0xC0) {
      unsigned char c = (unsigned char)dst[lead - 1];
      size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (o - (lead - 1) < need) o = lead - 1;
    }
  }
  dst[o] = 0;
}

// The newest release with an update so far, while assets_latest reads.
struct LatestScan {
  UpdateAsset *out;
  int found;  // ASSETS_SIGNED or ASSETS_UNSIGNED for *out, ASSETS_NONE none yet
};
static int latest_of(const cJSON *rel, void *ctx) {
  LatestScan *s = (LatestScan *)ctx;
  UpdateAsset cand;
  int kind = take_release(rel, &cand);
  if (kind == ASSETS_NONE) return 1;
  if (!s->found || update_newer(cand.tag, s->out->tag)) {
    *s->out = cand;
    s->found = kind;
  }
  return 1;
}

int assets_latest(const char *json, size_t len, UpdateAsset *out) {
  *out = UpdateAsset{};
  LatestScan scan{out, 0};
  releases_each(json, len, latest_of, &scan);
  return scan.found;
}

// The newest release with a whole pack so far, while assets_pack reads.
struct PackScan {
  PackPlan *out;
  char tag[32];  // its tag, "" none yet
};
static int pack_of(const cJSON *rel, void *ctx) {
  PackScan *s = (PackScan *)ctx;
  const char *tag;
  if (!take_pack(rel, nullptr, &tag) || (s->tag[0] && !update_newer(tag, s->tag))) return 1;
  take_pack(rel, s->out, &tag);
  snprintf(s->tag, sizeof s->tag, "%s", tag);
  return 1;
}

int assets_pack(const char *json, size_t len, PackPlan *out) {
  *out = PackPlan{};
  PackScan scan{out, ""};
  releases_each(json, len, pack_of, &scan);
  return scan.tag[0] != 0;
}
