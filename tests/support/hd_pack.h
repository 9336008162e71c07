// The HD pack the tests install: its two parts' members and the check of
// which pack stands in a game folder's textures/, whole.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "port_tree.h"
#include "zip_file.h"

// The trusted comment of part k of parts of pack number, as a maintainer
// signs it.
inline std::string hd_part_comment(int number, int k, int parts = 2) {
  return "hd-pack:" + std::to_string(number) + " part:" + std::to_string(k) + "/" +
         std::to_string(parts);
}

// Part 1 holds tex/field/sky.png: "sky" and this many zeros, which deflate
// shrinks to almost nothing.
constexpr long long HD_SKY_ZEROS = 3000000;

// Part 2: a folder it shares with part 1, and files of its own that take a
// while to serve.
inline std::vector<ZipMember> hd_part_two() {
  std::vector<ZipMember> m;
  for (int i = 0; i < 8; i++)
    m.push_back({"tex/field/water" + std::to_string(i) + ".png", noise_text(100000, 10 + i)});
  m.push_back({"tex/town/roof.png", "roof"});
  return m;
}

// Which pack stands in textures (a game folder's textures/): "none", "old"
// (hd-pack 2 with its old.png), "new" (hd-pack 3 of 2 parts with every file
// of both parts, sky.png of 3 + sky_zeros bytes and nothing of the old one), or what
// is wrong with it.
inline std::string hd_pack_in_place(const std::string &textures, long long sky_zeros = HD_SKY_ZEROS) {
  auto has = [&](const std::string &rel) { return access((textures + rel).c_str(), F_OK) == 0; };
  std::string mark = read_file(textures + "hd-pack/hd-pack.txt");
  if (mark.empty()) return has("hd-pack") ? "a pack without its mark" : "none";
  if (mark == "hd-pack 2\n" && has("hd-pack/old.png") && !has("hd-pack/tex")) return "old";
  struct stat sky;
  bool sky_whole = stat((textures + "hd-pack/tex/field/sky.png").c_str(), &sky) == 0 &&
                   sky.st_size == 3 + sky_zeros;
  if (mark == "hd-pack 3 2\n" && !has("hd-pack/old.png") && sky_whole &&
      read_file(textures + "hd-pack/tex/field/water7.png") == noise_text(100000, 17) &&
      read_file(textures + "hd-pack/tex/town/roof.png") == "roof")
    return "new";
  return "a mixed pack: " + mark;
}

// For a launcher that runs a stand-in of the port's pack tool: releases.json
// in folder (for LMRK_UPDATE_SOURCE) publishing pack 3 in one part, at a
// local address nobody needs to serve, and game/lmrk-hdpack, a script of
// tool_body (its status lines). 1 on success.
inline int hd_pack_stand_in(const std::string &folder, const std::string &game,
                            const std::string &tool_body) {
  const std::string url = "http://127.0.0.1/dl/hd-pack-3-1.zip";
  return write_file(folder + "/releases.json",
                    R"([{"tag_name":"v3.2","draft":false,"prerelease":false,"assets":[)"
                    R"({"name":"hd-pack-3-1.zip","size":1000,"browser_download_url":")" + url +
                        R"("},{"name":"hd-pack-3-1.zip.minisig","size":100,)"
                        R"("browser_download_url":")" + url + R"(.minisig"}]}])") &&
         write_script(game + "/lmrk-hdpack", "#!/bin/sh\n" + tool_body);
}
