/*
 * Lays a copy of the sample station into the fixture's temporary tree and sets the fake clock to
 * the station's time. Every helper maps a station-relative path onto the tree's KESTRUM folder.
 * Both run helpers use the fake platform and whichever engine engineInUse points at when they are
 * called.
 */
#include "tests/station_fixture.h"

#include <filesystem>

#include "ostrel/run/program_entry.h"
#include "tamsel/program_entry.h"

StationTest::StationTest() {
  sample_station::LaySampleStation(tree.Root());
  platform.SetNow(sample_station::kNow);
}

std::vector<std::string> StationTest::Files(const std::string& relative) const {
  std::vector<std::string> names;
  for (const std::string& name : tree.List("KESTRUM/" + relative))
    if (name != ".keep" && !std::filesystem::is_directory(Native(relative + "/" + name))) names.push_back(name);
  return names;
}

std::string StationTest::Receive(const std::string& name, const std::string& text) const {
  // The host names every message after the clock, so a path never comes
  // back; a test that uses one again for a new message clears the finished
  // marks of the messages before it.
  if (std::filesystem::is_directory(Native("servers/work")))
    for (const std::string& file : Files("servers/work"))
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".fin") == 0)
        std::filesystem::remove(Native("servers/work/" + file));
  Write("mail/receive/N0CALL/" + name, Crlf(text));
  return "C:\\KESTRUM\\mail\\receive\\N0CALL\\" + name;
}

std::string StationTest::RunOstrel(const std::string& commandLine) {
  return RunOstrelDriver(platform, *engineInUse, commandLine).text;
}

std::string StationTest::RunTamsel(const std::string& commandLine) {
  return RunTamselDriver(platform, *engineInUse, commandLine).text;
}

void StationTest::PrepareRun(RunContext& run) { ASSERT_TRUE(sample_station::PrepareOstrelRun(run)); }

void StationTest::EnableDebug() {
  Write("servers/receive/Ostrel.ini", sample_station::DebugOn(Read("servers/receive/Ostrel.ini")));
}

std::string StationTest::RunReport() const {
  std::string report = Read("servers/receive/Ostrel.rep");
  if (report.empty()) return "<none>";
  std::string out;
  for (char c : report) {
    if (c == '\r') continue;
    // Each CR is dropped and each LF becomes a space, and the last character is then removed:
    // "1\r\n0\r\n" becomes "1 0 " and then "1 0".
    out += c == '\n' ? ' ' : c;
  }
  if (!out.empty()) out.pop_back();
  return out;
}
