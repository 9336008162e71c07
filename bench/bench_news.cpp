// The release-list scan over 1 MiB shaped like the service's reply: many
// releases with long Markdown bodies, assets and author objects, all drafts
// or prereleases except the last three, so the scan walks the whole text
// before it has its three entries. Its speed is printed in GB/s beside a plain
// memchr pass over the same bytes, the two in turns, as a ratio; each figure
// is the median of the rounds with their spread.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>

#include "bench_port.h"
#include "lnch_news.h"

namespace {

constexpr size_t TARGET = 1 << 20;  // bytes of release list
constexpr int ROUNDS = 400;         // passes timed for each side
constexpr int WANTED = 3;           // what the work thread asks for

std::string user_object() {
  return "{\"login\":\"lumarka-bot\",\"id\":4242,\"node_id\":\"MDQ6VXNlcjQyNDI=\","
         "\"avatar_url\":\"https://avatars.githubusercontent.com/u/4242?v=4\",\"gravatar_id\":\"\","
         "\"url\":\"https://api.github.com/users/lumarka-bot\",\"html_url\":\"https://github.com/lumarka-bot\","
         "\"type\":\"User\",\"site_admin\":false}";
}

// One release object; its body is a changelog of about body_lines lines.
std::string release(int id, const std::string &tag, bool draft, bool pre, int body_lines) {
  std::string base = "https://api.github.com/repos/lumarka-modern/lmrk/releases/" + std::to_string(id);
  std::string body = "## What's new in " + tag + "\\r\\n\\r\\n";
  for (int i = 0; i < body_lines; i++)
    body += "- Fixed #" + std::to_string(1000 + i) +
            ": the launcher now reads \\\"settings.ini\\\" before it draws the first frame, so the "
            "chosen language shows at once (thanks @contributor" + std::to_string(i % 17) + ")\\r\\n";
  body += "\\r\\n**Full Changelog**: https://github.com/lumarka-modern/lmrk/compare/v0...v1";
  std::string asset = "{\"url\":\"" + base + "/assets/77\",\"id\":77,\"name\":\"lmrk-" + tag +
                      "-windows.zip\",\"label\":null,\"uploader\":" + user_object() +
                      ",\"content_type\":\"application/zip\",\"state\":\"uploaded\",\"size\":48211233,"
                      "\"download_count\":1532,\"created_at\":\"2026-11-01T18:00:00Z\","
                      "\"browser_download_url\":\"https://github.com/lumarka-modern/lmrk/releases/download/" +
                      tag + "/lmrk.zip\"}";
  return "{\"url\":\"" + base + "\",\"assets_url\":\"" + base + "/assets\",\"id\":" + std::to_string(id) +
         ",\"author\":" + user_object() + ",\"node_id\":\"RE_kwDOJ" + std::to_string(id) + "\",\"tag_name\":\"" + tag +
         "\",\"target_commitish\":\"main\",\"name\":\"Lumarka Modern " + tag +
         ": Installing and updating work again\",\"draft\":" + (draft ? "true" : "false") +
         ",\"prerelease\":" + (pre ? "true" : "false") +
         ",\"created_at\":\"2026-11-01T17:00:00Z\",\"published_at\":\"2026-11-01T18:22:05Z\",\"assets\":[" + asset +
         "," + asset + "],\"tarball_url\":\"https://api.github.com/repos/lumarka-modern/lmrk/tarball/" + tag +
         "\",\"body\":\"" + body + "\",\"reactions\":{\"total_count\":12,\"+1\":9,\"heart\":3}}";
}

// About TARGET bytes: nightlies and drafts first, three releases at the end.
std::string release_list() {
  std::string text = "[";
  int id = 1;
  while (text.size() < TARGET - 40000) {
    bool draft = id % 5 == 0;
    text += release(id, "v3.3-nightly" + std::to_string(id), draft, !draft, 60) + ",";
    id++;
  }
  text += release(id++, "v3.2", false, false, 40) + ",";
  text += release(id++, "v3.1", false, false, 40) + ",";
  text += release(id++, "v3", false, false, 40) + "]";
  return text;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  std::string text = release_list();
  const char *p = text.c_str();
  size_t len = text.size();
  NewsItem items[WANTED];

  // The scan must see the whole text: check it finds exactly the last three.
  if (news_from_github(p, len, items, WANTED) != WANTED || strcmp(items[0].tag, "v3.2") != 0 ||
      strcmp(items[2].tag, "v3") != 0) {
    fprintf(stderr, "bench_news: the release list did not give v3.2, v3.1, v3\n");
    return 1;
  }

  volatile long sink = 0;
  const char *volatile text_v = p;  // read anew each pass, so no pass is hoisted
  std::vector<double> scan_gbs, base_gbs, ratio;
  const double bytes = (double)len * ROUNDS;
  for (int rep = 0; rep < 7; rep++) {  // rounds of ROUNDS passes each
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < ROUNDS; r++) sink = sink + news_from_github(text_v, len, items, WANTED);
    double scan = bytes / seconds_since(t0) / 1e9;
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < ROUNDS; r++) sink = sink + (memchr(text_v, '\x01', len) != nullptr);
    double base = bytes / seconds_since(t0) / 1e9;
    scan_gbs.push_back(scan), base_gbs.push_back(base), ratio.push_back(scan / base);
  }
  BenchSpread scan = bench_spread(scan_gbs);
  printf("release list: %zu bytes, %d passes a round\n", len, ROUNDS);
  printf("news_from_github: %s GB/s\n", bench_text(scan).c_str());
  printf("memchr baseline:  %s GB/s\n", bench_text(bench_spread(base_gbs)).c_str());
  printf("ratio scan/memchr: %s (target: at least 1 GB/s for the scan: %s)\n",
         bench_text(bench_spread(ratio), "%.3f").c_str(), scan.median >= 1.0 ? "met" : "not met");
  return 0;
}
