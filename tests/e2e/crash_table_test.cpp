// The crash table over a few representative runs: a reception that
// finishes a file, a binary "/REQFIL", a Tamsel bulletin and an answered
// error report. Each kill point is a row of the table; every row must be
// clean: nothing cut short, nothing twice, nothing missing, nothing left
// that blocks later work.
//
// The stations have run before: they hold the lock file and an earlier
// run's report, which the host must never take for the killed run's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/crash_table.h"
#include "tests/station_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";
const char kEarlierReport[] = "3\r\n4\r\n";

// A personal message from N1ABC (away from the home BBSs) to the station.
std::string PersonalMessage(const std::string& body) {
  return Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\nFor you\n") + body;
}

// The sample station as it stands after earlier runs.
void PrepareStation(const TempTree& tree, const std::string& report) {
  sample_station::LaySampleStation(tree.Root());
  tree.WriteFile("KESTRUM/servers.lck", "");
  tree.WriteFile(report, kEarlierReport);
}

int Workers() { return std::max(2u, std::thread::hardware_concurrency()); }

// The programs under test: the ones built here, or another build's (to
// measure it) named in the environment.
std::string Program(const char* variable, const char* built) {
  const char* other = std::getenv(variable);
  return other && *other ? other : built;
}
const std::string kOstrel = Program("KESTRUM_CRASH_OSTREL", OSTREL_PROGRAM);
const std::string kTamsel = Program("KESTRUM_CRASH_TAMSEL", TAMSEL_PROGRAM);

void Check(const CrashScenario& scenario) {
  const CrashRow row = RunCrashTable(scenario, Workers());
  std::cout << "| scenario                     | kills | clean | truncated | duplicated | missing | blocked | other |\n"
            << FormatRow(scenario.name, row) << "\n";
  std::string details;
  for (const std::string& detail : row.details) details += detail + "\n";
  EXPECT_GT(row.kills, 0) << details;
  EXPECT_EQ(row.clean, row.kills) << details;
}

TEST(CrashTable, ReceptionFinishingAFile) {
  TempTree station;
  const std::string report = "KESTRUM/servers/receive/Ostrel.rep";
  PrepareStation(station, report);
  CrashScenario scenario{"reception finishing a file", kOstrel, station.Root(),
                         "C:\\KESTRUM\\mail\\receive\\N0CALL\\msg.txt", report};
  // Parts 1 to 4 arrived in earlier messages and wait in 7extract.
  for (int part = 1; part <= 4; ++part) {
    station.WriteFile("KESTRUM/mail/receive/N0CALL/msg.txt",
                      PersonalMessage(ReadNative(kVectors + "decode-multi/input/data.p0" + std::to_string(part))));
    ASSERT_EQ(RunUntraced(scenario, station.Root(), "KR0001"), "");
  }
  station.WriteFile(report, kEarlierReport);
  station.WriteFile("KESTRUM/mail/receive/N0CALL/msg.txt",
                    PersonalMessage(ReadNative(kVectors + "decode-multi/input/data.p05")));
  Check(scenario);
}

TEST(CrashTable, BinaryFileRequest) {
  TempTree station;
  const std::string report = "KESTRUM/servers/receive/Ostrel.rep";
  PrepareStation(station, report);
  // A binary of three parts; nine parts went out today already, so the
  // second and third are dated into the next day.
  std::string binary;
  for (unsigned i = 0, x = 12345; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    binary += static_cast<char>(x >> 16);
  }
  station.WriteFile("FILES/UTILS/BIG.BIN", binary);
  std::string catalogue = station.ReadFile("KESTRUM/servers/receive/dirc.txt");
  const std::string tool = "TOOL.ZIP";
  catalogue.insert(catalogue.find('\n', catalogue.find(tool)) + 1, "BIG.BIN       A bigger binary\r\n");
  station.WriteFile("KESTRUM/servers/receive/dirc.txt", catalogue);
  const unsigned char quota[14] = {0xCE, 0x07, 0, 0, 5, 3, 9, 0, 0, 0, 0, 0, 0, 0};
  station.WriteFile("KESTRUM/servers/receive/send.bin", std::string(reinterpret_cast<const char*>(quota), 14));
  station.WriteFile("KESTRUM/mail/receive/N0CALL/req.txt", PersonalMessage(Crlf("/REQFIL BIG.BIN\n")));
  Check({"binary /REQFIL", kOstrel, station.Root(), "C:\\KESTRUM\\mail\\receive\\N0CALL\\req.txt", report});
}

TEST(CrashTable, TamselBulletin) {
  TempTree station;
  const std::string report = "KESTRUM/servers/bulls/Tamsel.rep";
  PrepareStation(station, report);
  station.WriteFile("KESTRUM/mail/bulls/b.txt",
                    ReadNative(KESTRUM_SOURCE_DIR "/examples/messages/bulletin-seven-plus.txt"));
  Check({"Tamsel bulletin", kTamsel, station.Root(), "C:\\KESTRUM\\mail\\bulls\\b.txt", report});
}

TEST(CrashTable, ErrorReportAnswered) {
  TempTree station;
  const std::string report = "KESTRUM/servers/receive/Ostrel.rep";
  PrepareStation(station, report);
  // The remote station's error report about TOOL.ZIP, sent from here: one
  // line of its second part arrived damaged.
  TempTree remote;
  const std::string tool = station.Path("FILES/UTILS/TOOL.ZIP");
  ASSERT_EQ(std::system(("cd " + remote.Root() + " && " SEVENPLUS_PROGRAM " -y -Q -sb 1000 " + tool + " >/dev/null").c_str()), 0);
  std::string part = remote.ReadFile("tool.p02");
  part.replace(part.find('\n', part.find('\n') + 1) + 11, 6, "XXXXXX");
  remote.WriteFile("tool.p02", part);
  ASSERT_NE(std::system(("cd " + remote.Root() + " && " SEVENPLUS_PROGRAM " -k -Q tool >/dev/null").c_str()), 0);
  station.WriteFile("KESTRUM/mail/receive/N0CALL/err.txt", PersonalMessage(remote.ReadFile("tool.err")));
  Check({"error report answered", kOstrel, station.Root(), "C:\\KESTRUM\\mail\\receive\\N0CALL\\err.txt", report});
}

}  // namespace
