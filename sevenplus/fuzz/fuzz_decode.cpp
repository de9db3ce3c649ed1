// Feeds arbitrary bytes to the engine as received part files, error
// reports, correction files and indexes.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

using namespace sevenplus_fuzz;

namespace {

// A waiting decode (metafile and index) of a known file, made once.
struct PendingTemplate {
  std::string original, index, meta;
};

const PendingTemplate& Template() {
  static PendingTemplate t = [] {
    PendingTemplate p;
    for (int i = 0; i < 3000; ++i) p.original.push_back(static_cast<char>((i * 7919) >> 3));
    PutFile("x.bin", p.original.data(), p.original.size());
    DateFile("x.bin");
    Call("-y -Q -sb 1000 x.bin");
    std::string part = GetFile("x.p02");
    part[300] ^= 0x11;  // damage two characters of one line
    part[310] ^= 0x11;
    PutFile("x.p02", part.data(), part.size());
    unlink("x.bin");
    Call("-k -Q x");
    p.index = GetFile("x.7ix");
    p.meta = GetFile("x.7mf");
    EmptyScratchFolder();
    return p;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchFolder();
  Template();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const PendingTemplate& t = Template();
  const std::uint8_t mode = data[0] % 5;
  ++data;
  --size;
  switch (mode) {
    case 0:  // one received part
      PutFile("x.7pl", data, size);
      Call("-k -Q x");
      break;
    case 1: {  // two parts, split where the input says
      std::size_t cut = size ? data[0] * size / 256 : 0;
      PutFile("x.p01", data, cut);
      PutFile("x.p02", data + cut, size - cut);
      Call("-k -Q x");
      break;
    }
    case 2:  // an error report for a file that is here
      PutFile("x.bin", t.original.data(), t.original.size());
      DateFile("x.bin");
      PutFile("x.err", data, size);
      Call("-Q x.err");
      break;
    case 3:  // a correction file for a waiting decode
      PutFile("x.7ix", t.index.data(), t.index.size());
      PutFile("x.7mf", t.meta.data(), t.meta.size());
      PutFile("x.cor", data, size);
      Call("-k -Q x.cor");
      break;
    case 4:  // a damaged index, then a part arriving for it
      PutFile("x.7ix", data, size);
      PutFile("x.7mf", t.meta.data(), t.meta.size());
      Call("-Q x.7ix");
      Call("-k -Q x");
      break;
  }
  EmptyScratchFolder();
  return 0;
}
