// The file catalogue dirc.txt: the input's first line is the name a remote
// station asks for, the rest is the catalogue. The name is looked up as a
// file request looks it up and as an error report's original is, and the
// catalogue is sent as the answer to "/REQDIR", cut into messages of 300
// bytes so that short catalogues come in several parts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/seven_plus_engine.h"
#include "fuzz/support/station.h"
#include "ostrel/requests/file_catalogue.h"
#include "ostrel/requests/senders.h"

using namespace kestrum_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  std::string name = input.substr(0, end);
  if (!name.empty() && name.back() == '\r') name.pop_back();
  Station& station = Station::Get();
  station.Lay();
  station.Write("KESTRUM/servers/receive/dirc.txt", end == std::string::npos ? "" : input.substr(end + 1));
  {
    StationPlatform platform(station.Root());
    LinkedSevenPlusEngine engine;
    RunContext run(platform, engine);
    PrepareRun(run);
    run.settings.textPartSize = 300;

    const ListedFile listed = FindListedFile(run, name);
    if (listed.outcome == ListedFile::Outcome::Found &&
        !(listed.path.size() > name.size() && listed.path.ends_with("\\" + name))) {
      std::fprintf(stderr, "'%s' found as '%s'\n", name.c_str(), listed.path.c_str());
      std::abort();
    }
    FindFileFolder(run, name);
    DoSendDir(run);
    run.languageFileHandle.Close();
  }
  station.Clear();
  return 0;
}
