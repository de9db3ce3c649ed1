/*
 * Lays each scenario's station into a temporary tree and returns the CrashScenario the tables run.
 * PrepareStation puts down the sample station, an empty lock file and an earlier run's report;
 * each scenario then adds the message the program will be handed, and sometimes state from earlier
 * runs. The message is a host path on drive C, which maps to the tree's root, while the report
 * path is relative to it. When `problem` is not empty the station is unfinished, and the scenario
 * must not be run.
 */
#include "tests/e2e/table_scenarios.h"

#include <cstdlib>

#include "tests/station_fixture.h"
#include "tests/support/sample_station.h"

namespace table_scenarios {

namespace {

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";
// Two CRLF-ended numbers standing for an earlier run's report; the tables check that a later run
// never leaves these as its own.
const char kEarlierReport[] = "3\r\n4\r\n";
const char kOstrelReport[] = "KESTRUM/servers/receive/Ostrel.rep";

// A personal message from N1ABC (away from the home BBSs) to the station.
std::string PersonalMessage(const std::string& body) {
  // Only the header goes through Crlf; the body is appended unchanged, so callers pass it with the
  // line ends it should already have.
  return Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\nFor you\n") + body;
}

// The sample station as it stands after earlier runs.
void PrepareStation(const TempTree& tree, const std::string& report) {
  sample_station::LaySampleStation(tree.Root());
  tree.WriteFile("KESTRUM/servers.lck", "");
  tree.WriteFile(report, kEarlierReport);
}

std::string Program(const char* variable, const char* built) {
  const char* other = std::getenv(variable);
  // An unset or empty variable falls back to the built program.
  return other && *other ? other : built;
}

}  // namespace

std::string Ostrel() { return Program("KESTRUM_CRASH_OSTREL", OSTREL_PROGRAM); }
std::string Tamsel() { return Program("KESTRUM_CRASH_TAMSEL", TAMSEL_PROGRAM); }

CrashScenario ReceptionFinishingAFile(const TempTree& station, std::string& problem) {
  PrepareStation(station, kOstrelReport);
  CrashScenario scenario{"reception finishing a file", Ostrel(), station.Root(),
                         "C:\\KESTRUM\\mail\\receive\\N0CALL\\msg.txt", kOstrelReport};
  // Parts 1 to 4 arrived in earlier messages and wait in 7extract.
  for (int part = 1; part <= 4; ++part) {
    station.WriteFile("KESTRUM/mail/receive/N0CALL/msg.txt",
                      PersonalMessage(ReadNative(kVectors + "decode-multi/input/data.p0" + std::to_string(part))));
    // Each of the four parts is run with the same id; the first failure ends the loop and returns
    // the scenario with the reason.
    problem = fault_table::RunUntraced(scenario, station.Root(), "KR0001");
    if (!problem.empty()) return scenario;
  }
  // The four runs rewrote the report, so the earlier run's numbers are put back before the fifth
  // part becomes the message.
  station.WriteFile(kOstrelReport, kEarlierReport);
  station.WriteFile("KESTRUM/mail/receive/N0CALL/msg.txt",
                    PersonalMessage(ReadNative(kVectors + "decode-multi/input/data.p05")));
  return scenario;
}

CrashScenario BinaryFileRequest(const TempTree& station, std::string& problem) {
  problem.clear();
  PrepareStation(station, kOstrelReport);
  // A binary of three parts; nine parts went out today already, so the
  // second and third are dated into the next day.
  std::string binary;
  // A fixed-seed linear congruential sequence gives the same 20000 bytes on every call, so each
  // row's station matches the reference's.
  for (unsigned i = 0, x = 12345; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    binary += static_cast<char>(x >> 16);
  }
  station.WriteFile("FILES/UTILS/BIG.BIN", binary);
  std::string catalogue = station.ReadFile("KESTRUM/servers/receive/dirc.txt");
  const std::string tool = "TOOL.ZIP";
  // The new entry goes in at the start of the line after the one naming TOOL.ZIP.
  catalogue.insert(catalogue.find('\n', catalogue.find(tool)) + 1, "BIG.BIN       A bigger binary\r\n");
  station.WriteFile("KESTRUM/servers/receive/dirc.txt", catalogue);
  const unsigned char quota[14] = {0xCE, 0x07, 0, 0, 5, 3, 9, 0, 0, 0, 0, 0, 0, 0};
  // The length argument keeps the zero bytes, which a C-string constructor would cut off.
  station.WriteFile("KESTRUM/servers/receive/send.bin", std::string(reinterpret_cast<const char*>(quota), 14));
  station.WriteFile("KESTRUM/mail/receive/N0CALL/req.txt", PersonalMessage(Crlf("/REQFIL BIG.BIN\n")));
  return {"binary /REQFIL", Ostrel(), station.Root(), "C:\\KESTRUM\\mail\\receive\\N0CALL\\req.txt", kOstrelReport};
}

CrashScenario TamselBulletin(const TempTree& station, std::string& problem) {
  problem.clear();
  const std::string report = "KESTRUM/servers/bulls/Tamsel.rep";
  PrepareStation(station, report);
  station.WriteFile("KESTRUM/mail/bulls/b.txt",
                    ReadNative(KESTRUM_SOURCE_DIR "/examples/messages/bulletin-seven-plus.txt"));
  return {"Tamsel bulletin", Tamsel(), station.Root(), "C:\\KESTRUM\\mail\\bulls\\b.txt", report};
}

CrashScenario ErrorReportAnswered(const TempTree& station, std::string& problem) {
  problem.clear();
  PrepareStation(station, kOstrelReport);
  CrashScenario scenario{"error report answered", Ostrel(), station.Root(),
                         "C:\\KESTRUM\\mail\\receive\\N0CALL\\err.txt", kOstrelReport};
  // The remote station's error report about TOOL.ZIP, sent from here: one
  // line of its second part arrived damaged.
  TempTree remote;
  const std::string tool = station.Path("FILES/UTILS/TOOL.ZIP");
  // A nonzero exit from encoding leaves the station without its message and says why.
  if (std::system(("cd " + remote.Root() + " && " SEVENPLUS_PROGRAM " -y -Q -sb 1000 " + tool + " >/dev/null").c_str()) != 0) {
    problem = "the engine could not encode TOOL.ZIP";
    return scenario;
  }
  std::string part = remote.ReadFile("tool.p02");
  // The search finds the end of line one, then the end of line two; the six characters starting 11
  // into line three are overwritten.
  part.replace(part.find('\n', part.find('\n') + 1) + 11, 6, "XXXXXX");
  remote.WriteFile("tool.p02", part);
  // Decoding must fail here and leave tool.err behind; a zero exit means the damage went
  // unnoticed.
  if (std::system(("cd " + remote.Root() + " && " SEVENPLUS_PROGRAM " -k -Q tool >/dev/null").c_str()) == 0) {
    problem = "the damaged part decoded without an error report";
    return scenario;
  }
  station.WriteFile("KESTRUM/mail/receive/N0CALL/err.txt", PersonalMessage(remote.ReadFile("tool.err")));
  return scenario;
}

CrashScenario AckAndDirectory(const TempTree& station, std::string& problem) {
  problem.clear();
  PrepareStation(station, kOstrelReport);
  station.WriteFile("KESTRUM/mail/receive/N0CALL/ack.txt", PersonalMessage(Crlf("/ack\n/REQDIR\n")));
  return {"/ack and /REQDIR", Ostrel(), station.Root(), "C:\\KESTRUM\\mail\\receive\\N0CALL\\ack.txt", kOstrelReport};
}

}  // namespace table_scenarios
