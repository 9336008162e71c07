// Zip archives for the tests.
#include "zip_file.h"

#include "port_tree.h"

int make_zip(const std::string &zip, const std::vector<std::string> &files) {
  std::vector<std::string> argv = {
      "python3", "-c",
      "import os, sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    for f in sys.argv[2:]:\n"
      "        z.write(f, os.path.basename(f))\n",
      zip};
  argv.insert(argv.end(), files.begin(), files.end());
  return run_prog(argv, "/", {}, 30).code == 0;
}
