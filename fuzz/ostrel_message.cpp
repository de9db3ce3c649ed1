// A whole received message, as Kestrum hands it over, through Ostrel's
// driver with the linked 7PLUS engine: the header, the scan for requests
// and markers, the extraction of a 7PLUS part or text file, and its
// handler (decoding, applying a correction file, answering an error
// report). The station's debug log is on, and a damaged decode of the
// catalogue's TOOL.ZIP waits in 7extract, so that parts and correction
// files for it find their partner.
#include <cstdint>
#include <string>

#include "fuzz/support/station.h"

using namespace kestrum_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Station::Get().PrepareDebugAndWaitingDecode("KESTRUM/servers/receive/Ostrel.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Station::Get().RunOnce(&Station::RunOstrel, data, size);
  return 0;
}
