// An update of 256 MiB from a local HTTP server: the launcher's download
// (curl into the part file, hashed on a thread of its own beside the
// transfer, verified from those hashes and put in place) against `curl -o` of the same file followed by
// `sync --data`, and the launcher's verification of a file on disk against
// `minisign -V` of it, each as a ratio measured in the same run, the median
// and spread of interleaved rounds. The key is made now by minisign;
// nothing private is kept.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_port.h"
#include "files.h"
#include "lnch_update.h"

namespace {

constexpr long long SIZE = 256ll << 20;
constexpr int PORT = 47803;  // a port no test tree uses
constexpr int ROUNDS = 5;  // interleaved rounds of each side: their median and spread

double now_s(void) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs argv in cwd to its end; its exit code.
int run(const std::vector<std::string> &argv, const std::string &cwd) {
  pid_t pid = bench_spawn(argv, cwd, {});
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(void) {
  char tmpl[] = "/tmp/lmrk-bench-update-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string top = tmpl, game = top + "/game", served = top + "/served";
  for (const std::string &d : {game, served, top + "/runtime", top + "/update"})
    mkdir(d.c_str(), 0755);
  std::string zip = served + "/L-v3.3-linux-x86_64.zip";
  {
    FILE *f = fopen(zip.c_str(), "wb");
    FILE *r = fopen("/dev/urandom", "rb");
    static char block[1 << 20];
    for (long long n = 0; f && r && n < SIZE; n += sizeof block)
      if (fread(block, 1, sizeof block, r) != sizeof block || fwrite(block, 1, sizeof block, f) != sizeof block)
        return 1;
    fclose(r);
    fclose(f);
  }
  if (run({"minisign", "-G", "-W", "-p", top + "/runtime/update.pub", "-s", top + "/key"}, top) != 0 ||
      run({"minisign", "-S", "-s", top + "/key", "-m", zip, "-t", "version:v3.3"}, top) != 0) {
    fprintf(stderr, "bench_update: minisign failed\n");
    return 1;
  }
  pid_t server = bench_spawn({"python3", "-m", "http.server", std::to_string(PORT), "--bind",
                              "127.0.0.1", "--directory", served},
                             top, {});
  std::string url = "http://127.0.0.1:" + std::to_string(PORT) + "/L-v3.3-linux-x86_64.zip";
  // Wait for the server.
  for (int i = 0; i < 200 && run({"curl", "-fs", "-o", "/dev/null", url + ".minisig"}, top) != 0; i++)
    usleep(50000);

  UpdateAsset a{};
  snprintf(a.tag, sizeof a.tag, "v3.3");
  snprintf(a.zip_url, sizeof a.zip_url, "%s", url.c_str());
  snprintf(a.sig_url, sizeof a.sig_url, "%s.minisig", url.c_str());
  a.size = SIZE;
  struct stat st;
  stat((zip + ".minisig").c_str(), &st);
  a.sig_size = st.st_size;
  // The same asset as a release lists it with its SHA-256 digest, as the
  // release command writes it: a second hash of every byte as it comes.
  UpdateAsset d = a;
  {
    d.has_digest = 1;
    FILE *p = popen(("sha256sum " + zip).c_str(), "r");
    char hex[65] = "";
    if (!p || fscanf(p, "%64s", hex) != 1) return 1;
    pclose(p);
    for (int i = 0; i < 32; i++) sscanf(hex + 2 * i, "%2hhx", &d.sha256[i]);
  }
  if (chdir(game.c_str()) != 0) return 1;

  std::vector<double> curl_s, fetch_s, ratio, fetch_digest_s, ratio_digest, verify_s, minisign_s;
  for (int round = 0; round < ROUNDS; round++) {
    // The baseline writes the file to the disk as the launcher does
    // (fdatasync before the part is renamed): curl -o, then sync --data.
    std::string plain = top + "/update/plain.zip";
    remove(plain.c_str());
    double t0 = now_s();
    if (run({"curl", "-fsL", "-o", plain, url}, game) != 0 || run({"sync", "--data", plain}, game) != 0)
      return 1;
    curl_s.push_back(now_s() - t0);
    remove(plain.c_str());

    remove(UPDATE_ZIP);
    long long need = 0;
    t0 = now_s();
    int r = update_fetch(&a, nullptr, &need);
    fetch_s.push_back(now_s() - t0);
    ratio.push_back(fetch_s.back() / curl_s.back());
    if (r != DOWNLOAD_DONE) {
      fprintf(stderr, "bench_update: the launcher's download failed (%d)\n", r);
      return 1;
    }
    remove(UPDATE_ZIP);
    t0 = now_s();
    r = update_fetch(&d, nullptr, &need);
    fetch_digest_s.push_back(now_s() - t0);
    ratio_digest.push_back(fetch_digest_s.back() / curl_s.back());
    if (r != DOWNLOAD_DONE) {
      fprintf(stderr, "bench_update: the launcher's download with the digest failed (%d)\n", r);
      return 1;
    }

    MinisigKey key;
    char *sig = nullptr;
    size_t sig_len = 0;
    if (!update_key_read(&key)) return 1;
    file_read_all((zip + ".minisig").c_str(), 4096, &sig, &sig_len);
    const char *why = nullptr;
    t0 = now_s();
    int ok = update_verify(UPDATE_ZIP, &a, sig, sig_len, &key, &why);
    verify_s.push_back(now_s() - t0);
    free(sig);
    if (!ok) return 1;
    t0 = now_s();
    if (run({"minisign", "-Vq", "-p", top + "/runtime/update.pub", "-x", zip + ".minisig", "-m",
             top + "/update/download.zip"},
            game) != 0)
      return 1;
    minisign_s.push_back(now_s() - t0);
  }
  // The same verification when the list gives a digest as well: a second
  // hash of every byte in the same pass.
  std::vector<double> digest_s;
  {
    MinisigKey key;
    char *sig = nullptr;
    size_t sig_len = 0;
    if (!update_key_read(&key)) return 1;
    file_read_all((zip + ".minisig").c_str(), 4096, &sig, &sig_len);
    for (int round = 0; round < ROUNDS; round++) {
      const char *why = nullptr;
      double t0 = now_s();
      if (!update_verify(UPDATE_ZIP, &d, sig, sig_len, &key, &why)) return 1;
      digest_s.push_back(now_s() - t0);
    }
    free(sig);
  }
  BenchSpread v = bench_spread(verify_s), m = bench_spread(minisign_s);
  printf("download of 256 MiB, hashed as it is written, verified and renamed: launcher %s s, "
         "curl -o and sync --data %s s: ratio %s (goal <= 1.1)\n",
         bench_text(bench_spread(fetch_s), "%.3f").c_str(),
         bench_text(bench_spread(curl_s), "%.3f").c_str(), bench_text(bench_spread(ratio)).c_str());
  printf("the same download with the release's SHA-256 digest as well: launcher %s s: ratio %s "
         "(goal <= 1.1)\n",
         bench_text(bench_spread(fetch_digest_s), "%.3f").c_str(),
         bench_text(bench_spread(ratio_digest)).c_str());
  printf("verification of 256 MiB read from the disk: launcher %s s, minisign -V %s s: ratio "
         "%.2f\n",
         bench_text(v, "%.3f").c_str(), bench_text(m, "%.3f").c_str(), v.median / m.median);
  printf("the same with the release's SHA-256 digest as well: %s s: ratio %.2f\n",
         bench_text(bench_spread(digest_s), "%.3f").c_str(),
         bench_spread(digest_s).median / m.median);
  bench_end(server);
  run({"rm", "-rf", top}, "/");
  return 0;
}
