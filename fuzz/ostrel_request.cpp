// File requests through Ostrel's driver: every line of the input follows
// "/REQFIL" in the body of a message to the station, which is then run
// with the linked 7PLUS engine. Files are cut small (parts of 1000 bytes)
// so that part selections have parts to pick from.
#include <cstdint>
#include <string>

#include "fuzz/support/station.h"

using namespace kestrum_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string& ini = Station::Get().Template().at("KESTRUM/servers/receive/Ostrel.ini");
  for (const char* size : {"text part size = 5000", "7plus part size = 10000"}) {
    const std::string from = size;
    ini.replace(ini.find(from), from.size(), from.substr(0, from.find('=') + 2) + "1000");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string message = "P\r\nN0CALL\r\nN1ABC\r\nN9XYZ.#NE\r\nFiles\r\n";
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    message += "/REQFIL" + input.substr(start, end - start) + "\r\n";
    start = end + 1;
  }
  Station& station = Station::Get();
  station.Lay();
  station.RunOstrel(message);
  station.Clear();
  return 0;
}
