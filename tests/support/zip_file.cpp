// Zip archives for the tests.
#include "zip_file.h"

#include "port_tree.h"

// Python runs in the root folder, so zip and files must be absolute paths. A missing file raises
// in Python, whose nonzero exit code becomes 0 here.
int make_zip(const std::string &zip, const std::vector<std::string> &files, int deflate) {
  std::vector<std::string> argv = {
      LMRK_PYTHON, "-S", "-c",
      "import os, sys, zipfile\n"
      "method = zipfile.ZIP_DEFLATED if sys.argv[2] == '1' else zipfile.ZIP_STORED\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', method) as z:\n"
      "    for f in sys.argv[3:]:\n"
      "        z.write(f, os.path.basename(f))\n",
      zip, deflate ? "1" : "0"};
  argv.insert(argv.end(), files.begin(), files.end());
  return run_prog(argv, "/", {}, 30).code == 0;
}

int make_padded_zip(const std::string &zip, const std::string &member, const std::string &head,
                    long long zeros, long long stated) {
  // The zeros go out in 1 MiB blocks with the last one cut: 1.5 MiB is one whole block and one
  // half. The one member's local header starts at byte 0, so its size field is at 22; the central
  // header keeps its copy 24 bytes in. Both are rewritten, so that they agree. The field has 32
  // bits: a larger stated value makes Python fail, and the result is 0.
  std::vector<std::string> argv = {
      LMRK_PYTHON, "-S", "-c",
      "import struct, sys, zipfile\n"
      "left, stated = int(sys.argv[4]), int(sys.argv[5])\n"
      "block = bytes(1 << 20)\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
      "    with z.open(sys.argv[2], 'w') as m:\n"
      "        m.write(open(sys.argv[3], 'rb').read())\n"
      "        while left > 0:\n"
      "            m.write(block[:min(left, len(block))])\n"
      "            left -= len(block)\n"
      "if stated >= 0:\n"
      "    data = bytearray(open(sys.argv[1], 'rb').read())\n"
      "    struct.pack_into('<I', data, 22, stated)\n"
      "    struct.pack_into('<I', data, data.find(b'PK\\x01\\x02') + 24, stated)\n"
      "    open(sys.argv[1], 'wb').write(data)\n",
      zip, member, head, std::to_string(zeros), std::to_string(stated)};
  return run_prog(argv, "/", {}, 120).code == 0;
}

// The content stays as it was; bit 0 of the flags is set, 6 bytes into each local header and 8
// into each central one. Local headers are found through the offsets zipfile read beforehand,
// central ones by their signature.
int zip_mark_encrypted(const std::string &zip) {
  std::vector<std::string> argv = {
      LMRK_PYTHON, "-S", "-c",
      "import struct, sys, zipfile\n"
      "data = bytearray(open(sys.argv[1], 'rb').read())\n"
      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
      "    infos = z.infolist()\n"
      "def mark(at):\n"
      "    flags, = struct.unpack_from('<H', data, at)\n"
      "    struct.pack_into('<H', data, at, flags | 1)\n"
      "for info in infos:\n"
      "    mark(info.header_offset + 6)\n"
      "at = data.find(b'PK\\x01\\x02')\n"
      "while at >= 0:\n"
      "    mark(at + 8)\n"
      "    at = data.find(b'PK\\x01\\x02', at + 4)\n"
      "open(sys.argv[1], 'wb').write(data)\n",
      zip};
  return run_prog(argv, "/", {}, 30).code == 0;
}

int make_zip_of(const std::string &zip, const std::vector<ZipMember> &members, int deflate) {
  // zipfile stops a name at a NUL and re-encodes other bytes: such a member
  // is written under a stand-in of the same length, which is then replaced by
  // the real bytes (given in hex) in its own header and the central directory.
  std::vector<std::string> argv = {
      LMRK_PYTHON, "-S", "-c",
      "import sys, zipfile\n"
      "swap = []\n"
      "how = zipfile.ZIP_DEFLATED if sys.argv[2] == '1' else zipfile.ZIP_STORED\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', how) as z:\n"
      "    for n, i in enumerate(range(3, len(sys.argv), 4)):\n"
      "        name = bytes.fromhex(sys.argv[i])\n"
      "        plain = b'\\0' not in name and name.isascii()\n"
      "        stand = name if plain else b'\\x7f' * (len(name) - 3) + b'%03d' % n\n"
      "        swap += [] if plain else [(stand, name)]\n"
      "        info = zipfile.ZipInfo(stand.decode(), (2026, 1, 1, 0, 0, 0))\n"
      "        info.create_system = 3\n"
      "        info.external_attr = int(sys.argv[i + 2]) << 16\n"
      "        src = sys.argv[i + 3]\n"
      "        z.writestr(info, open(src, 'rb').read() if src else\n"
      "                   sys.argv[i + 1].encode('utf-8', 'surrogateescape'), how)\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "for stand, name in swap:\n"
      "    assert data.count(stand) == 2\n"
      "    data = data.replace(stand, name)\n"
      "open(sys.argv[1], 'wb').write(data)\n",
      zip, deflate ? "1" : "0"};
  static const char HEX[] = "0123456789abcdef";
  for (const ZipMember &m : members) {
    std::string hex;
    // Unsigned bytes keep the index within HEX above 0x7F too; a line feed becomes "0a".
    for (unsigned char c : m.name) hex += std::string{HEX[c >> 4], HEX[c & 15]};
    // The script reads four arguments a member, in this order; an empty file argument selects
    // data.
    argv.push_back(hex);
    argv.push_back(m.data);
    // Python's int() reads decimal: the default 0100644 goes over as "33188".
    argv.push_back(std::to_string(m.mode));
    argv.push_back(m.file);
  }
  return run_prog(argv, "/", {}, 30).code == 0;
}

std::string noise_text(size_t n, unsigned seed) {
  std::string s(n, 'a');
  for (size_t i = 0; i < n; i++) {
    // Unsigned overflow wraps, so the sequence is the same on each run. The letter comes from the
    // upper 16 bits, as the low bits of such a generator repeat quickly: seed 1 gives 1103527590,
    // then 16838, and 16838 % 26 = 16 is 'q'.
    seed = seed * 1103515245u + 12345u;
    s[i] = (char)('a' + (seed >> 16) % 26);
  }
  return s;
}
