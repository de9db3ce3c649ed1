#include "tests/station_fixture.h"

#include <filesystem>

#include "ostrel/requests/language_file.h"
#include "ostrel/run/program_entry.h"
#include "tamsel/program_entry.h"

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Lf(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

StationTest::StationTest() {
  std::filesystem::copy(KESTRUM_SOURCE_DIR "/examples/station", tree.Root(),
                        std::filesystem::copy_options::recursive);
  platform.SetNow({1998, 3, 5, 14, 7, 0});
}

std::vector<std::string> StationTest::Files(const std::string& relative) const {
  std::vector<std::string> names;
  for (const std::string& name : tree.List("KESTRUM/" + relative))
    if (name != ".keep" && !std::filesystem::is_directory(Native(relative + "/" + name))) names.push_back(name);
  return names;
}

std::string StationTest::Receive(const std::string& name, const std::string& text) const {
  Write("mail/receive/N0CALL/" + name, Crlf(text));
  return "C:\\KESTRUM\\mail\\receive\\N0CALL\\" + name;
}

std::string StationTest::RunOstrel(const std::string& commandLine) {
  return RunOstrelDriver(platform, *engineInUse, commandLine).text;
}

std::string StationTest::RunTamsel(const std::string& commandLine) {
  return RunTamselDriver(platform, *engineInUse, commandLine).text;
}

void StationTest::PrepareRun(RunContext& run) {
  run.env.hostRoot = "C:\\KESTRUM";
  run.env.serverFolder = "C:\\KESTRUM\\servers\\receive";
  run.env.ownCall = "N0CALL";
  run.env.userSuffix = "\\N0CALL\\";
  FormMailFolders(run.env, SendFolder::Shared);
  ASSERT_EQ(ReadOstrelSettings(platform, run.env.serverFolder, run.settings), SettingsOutcome::Read);
  run.header = {"N0CALL", "N1ABC", "N9XYZ.#NE", "Hello"};
  run.bid = "KR0041";
  tree.MakeFolder("KESTRUM/servers/work");
  run.record.UseFolder(*run.platform, "C:\\KESTRUM\\servers\\work");
  OpenLanguageFile(run);
}

void StationTest::EnableDebug() {
  std::string ini = Read("servers/receive/Ostrel.ini");
  ini.replace(ini.find("debug = 0"), 9, "debug = 1");
  Write("servers/receive/Ostrel.ini", ini);
}

std::string StationTest::RunReport() const {
  std::string report = Read("servers/receive/Ostrel.rep");
  if (report.empty()) return "<none>";
  std::string out;
  for (char c : report) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  if (!out.empty()) out.pop_back();
  return out;
}
