// One of the operator's settings files, as the input, under a whole run of
// Ostrel on a message that asks for everything the file service and the
// replies offer: an acknowledgement, the help text, the catalogue, and
// file requests that are answered with a text file, 7PLUS parts, a single
// part, a part that does not exist, the file-request acknowledgement, the
// too-big reply, and the not-listed and listed-but-missing replies.
//
// Built twice: FUZZED_SETTINGS_FILE names the file of servers\receive the
// input replaces, Ostrel.ini (with the sample english.txt) or english.txt
// (with the sample Ostrel.ini, debug on and a largest binary size below
// TOOL.ZIP's, so that the too-big reply is read from it too).
#include <cstdint>
#include <string>

#include "fuzz/support/station.h"

#ifndef FUZZED_SETTINGS_FILE
#error "FUZZED_SETTINGS_FILE names the settings file the input replaces"
#endif

using namespace kestrum_fuzz;

namespace {

const char kSettingsFolder[] = "KESTRUM/servers/receive/";

const char kMessage[] =
    "P\r\nN0CALL\r\nN1ABC\r\nN9XYZ.#NE\r\nFiles please\r\n"
    "Hello,\r\n/ack\r\n/REQINFO\r\n/REQDIR\r\n"
    "/REQFIL README.TXT\r\n/REQFIL BANDPLAN.TXT\r\n/REQFIL TOOL.ZIP\r\n/REQFIL TOOL.ZIP P2\r\n"
    "/REQFIL TOOL.ZIP P99\r\n/REQFIL NEWS.HTM\r\n/REQFIL NOSUCH.TXT\r\n/REQFIL GONE.TXT\r\n"
    "73\r\n";

void Replace(std::string& text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto& files = Station::Get().Template();
  // A file the catalogue lists that its folder doesn't hold.
  files.at(std::string(kSettingsFolder) + "dirc.txt") += "GONE.TXT      Listed, but not there\r\n";
  std::string& ini = files.at(std::string(kSettingsFolder) + "Ostrel.ini");
  ini = sample_station::DebugOn(ini);
  Replace(ini, "max binary size = 200000", "max binary size = 3000");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Station& station = Station::Get();
  station.Lay();
  station.Write(std::string(kSettingsFolder) + FUZZED_SETTINGS_FILE,
                std::string(reinterpret_cast<const char*>(data), size));
  station.RunOstrel(kMessage);
  station.Clear();
  return 0;
}
