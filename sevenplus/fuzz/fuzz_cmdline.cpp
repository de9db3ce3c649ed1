// Feeds arbitrary command lines to Do_7plus in a folder holding a few
// files to work on. Separators are removed from the input so that every
// call stays inside the scratch folder.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

using namespace sevenplus_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchFolder();
  // Calls without -Q report to standard output; nobody reads it here.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string cmdline;
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] != '/' && data[i] != '\\' && data[i] != 0) cmdline.push_back(static_cast<char>(data[i]));
  std::string body(2000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31);
  PutFile("a.bin", body.data(), body.size());
  PutFile("noext", body.data(), 100);
  PutFile("empty.bin", "", 0);
  Call("-y -Q -sb 1000 a.bin");  // parts a.p01 .. a.p03 to decode
  Call(cmdline);
  EmptyScratchFolder();
  return 0;
}
