// An update of 256 MiB from a local HTTP server: the launcher's download
// (curl into the part file, watched for progress, then verified and put in
// place) against a plain `curl -o` of the same file, and the launcher's
// verification against `minisign -V` of it, each as a ratio measured in the
// same run. The key is made now by minisign; nothing private is kept.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "bench_port.h"
#include "files.h"
#include "lnch_update.h"

namespace {

constexpr long long SIZE = 256ll << 20;
constexpr int PORT = 47753;  // a port no test tree uses
constexpr int ROUNDS = 3;  // the best of these counts, for each side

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
  if (chdir(game.c_str()) != 0) return 1;

  double curl_best = 1e9, fetch_best = 1e9, verify_best = 1e9, minisign_best = 1e9;
  for (int round = 0; round < ROUNDS; round++) {
    remove("../update/plain.zip");
    double t0 = now_s();
    if (run({"curl", "-fsL", "-o", top + "/update/plain.zip", url}, game) != 0) return 1;
    curl_best = std::min(curl_best, now_s() - t0);
    remove("../update/plain.zip");

    remove(UPDATE_ZIP);
    long long need = 0;
    t0 = now_s();
    int r = update_fetch(&a, nullptr, &need);
    fetch_best = std::min(fetch_best, now_s() - t0);
    if (r != DOWNLOAD_DONE) {
      fprintf(stderr, "bench_update: the launcher's download failed (%d)\n", r);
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
    verify_best = std::min(verify_best, now_s() - t0);
    free(sig);
    if (!ok) return 1;
    t0 = now_s();
    if (run({"minisign", "-Vq", "-p", top + "/runtime/update.pub", "-x", zip + ".minisig", "-m",
             top + "/update/download.zip"},
            game) != 0)
      return 1;
    minisign_best = std::min(minisign_best, now_s() - t0);
  }
  // The same verification when the list gives a digest as well: a second
  // hash of every byte in the same pass.
  double digest_best = 1e9;
  {
    UpdateAsset d = a;
    d.has_digest = 1;
    FILE *p = popen(("sha256sum " + zip).c_str(), "r");
    char hex[65] = "";
    if (!p || fscanf(p, "%64s", hex) != 1) return 1;
    pclose(p);
    for (int i = 0; i < 32; i++) sscanf(hex + 2 * i, "%2hhx", &d.sha256[i]);
    MinisigKey key;
    char *sig = nullptr;
    size_t sig_len = 0;
    if (!update_key_read(&key)) return 1;
    file_read_all((zip + ".minisig").c_str(), 4096, &sig, &sig_len);
    for (int round = 0; round < ROUNDS; round++) {
      const char *why = nullptr;
      double t0 = now_s();
      if (!update_verify(UPDATE_ZIP, &d, sig, sig_len, &key, &why)) return 1;
      digest_best = std::min(digest_best, now_s() - t0);
    }
    free(sig);
  }
  printf("download of 256 MiB: launcher %.3f s (download, verification and rename), curl -o %.3f s: "
         "ratio %.2f (goal <= 1.1); without its verification %.3f s: ratio %.2f\n",
         fetch_best, curl_best, fetch_best / curl_best, fetch_best - verify_best,
         (fetch_best - verify_best) / curl_best);
  printf("verification of 256 MiB: launcher %.3f s, minisign -V %.3f s: ratio %.2f (goal <= 1.0)\n",
         verify_best, minisign_best, verify_best / minisign_best);
  printf("verification with the release's SHA-256 digest as well: %.3f s: ratio %.2f\n",
         digest_best, digest_best / minisign_best);
  bench_end(server);
  run({"rm", "-rf", top}, "/");
  return 0;
}
