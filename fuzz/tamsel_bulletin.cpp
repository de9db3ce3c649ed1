// A whole bulletin, as Kestrum stores it, through Tamsel's driver with the
// linked 7PLUS engine: the header (with and without "@"), the scan for an
// automatic server and the markers, the extraction with its "Sender"
// trailer, and decoding a part or applying a correction file. The debug
// log is on, and a damaged decode of TOOL.ZIP waits in 7extract for the
// parts and correction files that name it.
#include <cstdint>
#include <string>

#include "fuzz/support/station.h"

using namespace kestrum_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Station& station = Station::Get();
  std::string& ini = station.Template().at("KESTRUM/servers/bulls/Tamsel.ini");
  ini.replace(ini.find("debug = 0"), 9, "debug = 1");
  station.AddWaitingDecode();
  station.Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Station& station = Station::Get();
  station.Lay();
  station.RunTamsel(std::string(reinterpret_cast<const char*>(data), size));
  station.Clear();
  return 0;
}
