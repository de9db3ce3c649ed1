// A whole received message, as Kestrum hands it over, through Ostrel's
// driver with the linked 7PLUS engine: the header, the scan for requests
// and markers, the extraction of a 7PLUS part or text file, and its
// handler (decoding, applying a correction file, answering an error
// report). The station's debug log is on, and a damaged decode of the
// catalogue's TOOL.ZIP waits in 7extract, so that parts and correction
// files for it find their partner.
#include <unistd.h>
#include <utime.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/seven_plus_engine.h"
#include "support/station.h"

using namespace kestrum_fuzz;

namespace {

void Fail(const char* why) {
  std::fprintf(stderr, "ostrel_fuzz_message setup: %s\n", why);
  std::abort();
}

// Encodes TOOL.ZIP in parts of 1000 bytes, damages a line of part 2 and
// decodes what arrived: the metafile and index of the waiting decode.
void AddWaitingDecode(Station& station) {
  const std::string folder = station.Scratch("waiting");
  if (chdir(folder.c_str()) != 0) Fail("no scratch folder");
  WriteNative(folder + "/TOOL.ZIP", station.Template().at("FILES/UTILS/TOOL.ZIP"));
  const utimbuf times{888753600, 888753600};  // as the station's copy is dated
  utime("TOOL.ZIP", &times);
  LinkedSevenPlusEngine engine;
  engine.Do7plus("-y -Q -sb 1000 TOOL.ZIP");
  std::string part = ReadNative("tool.p02");
  if (part.size() < 400) Fail("the engine made no part 2");
  part[300] ^= 0x11;
  part[310] ^= 0x11;
  WriteNative(folder + "/tool.p02", part);
  unlink("TOOL.ZIP");
  engine.Do7plus("-k -Q tool");
  for (const char* name : {"tool.7ix", "tool.7mf"}) {
    const std::string bytes = ReadNative(name);
    if (bytes.empty()) Fail("the engine left no waiting decode");
    station.Template()[std::string("KESTRUM/7extract/") + name] = bytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Station& station = Station::Get();
  std::string& ini = station.Template().at("KESTRUM/servers/receive/Ostrel.ini");
  ini.replace(ini.find("debug = 0"), 9, "debug = 1");
  AddWaitingDecode(station);
  station.Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Station& station = Station::Get();
  station.Lay();
  station.RunOstrel(std::string(reinterpret_cast<const char*>(data), size));
  station.Clear();
  return 0;
}
