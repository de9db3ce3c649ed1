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
  Station::Get().PrepareDebugAndWaitingDecode("KESTRUM/servers/bulls/Tamsel.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Station::Get().RunOnce(&Station::RunTamsel, data, size);
  return 0;
}
