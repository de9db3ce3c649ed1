// The archive checker's report arvet.rep, whose lines carry the member
// names of a ZIP archive a remote station sent, turned into the listing
// of an operator note (with the debug log open, as with debug on).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/archive_listing.h"
#include "common/seven_plus_engine.h"
#include "fuzz/support/station.h"

using namespace kestrum_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Station& station = Station::Get();
  station.Lay();
  station.Write("KESTRUM/servers/receive/arvet.rep", std::string(reinterpret_cast<const char*>(data), size));
  {
    StationPlatform platform(station.Root());
    LinkedSevenPlusEngine engine;
    RunContext run(platform, engine);
    PrepareRun(run);
    TextFile note;
    // The station was laid out afresh: both can be made.
    if (!run.debugLog.Open(platform, run.env.serverFolder + "\\Ostrel.log", FileMode::Append) ||
        !note.Open(platform, run.env.receiveFolder + "00000001.txt", FileMode::CreateNew))
      std::abort();
    DoZip(run, run.env.serverFolder, "TOOL.ZIP", &run.debugLog, note);
    note.Close();
    run.debugLog.Close();
    run.languageFileHandle.Close();
  }
  station.Clear();
  return 0;
}
