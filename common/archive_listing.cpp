/*
 * Runs the outside archive checker on a ZIP archive and turns its report into a table in an
 * operator note. ListArchive deletes the old report, starts the checker, gives it a second and
 * calls DoZip. Afterwards it ends a checker that is still running. DoZip polls for the report and
 * its first bytes within fixed bounds, skips the status line and turns each complete line after it
 * into a row through ArchiveRow.
 */
#include "common/archive_listing.h"

#include <memory>
#include <vector>

#include "common/failure.h"
#include "common/text_util.h"

namespace {

// The report is tried at most ten times, with half a second after each failure, about five seconds
// in all; an empty report is then checked again every tenth of a second, ten waits or about one
// more second.
constexpr int kOpenTries = 10;
constexpr int kOpenWaitMs = 500;
constexpr int kFillTries = 10;
constexpr int kFillWaitMs = 100;
constexpr int kStartWaitMs = 1000;
constexpr std::size_t kReportLine = 79;

// Widths are minimums, so a longer value widens its column instead of being cut; the first column
// is right-aligned.
std::string RowOf(const std::string& a, const std::string& b, const std::string& c,
                  const std::string& d, const std::string& e) {
  return Format("%12s | %-10s | %-10s | %-15s | %-15s\n", a.c_str(), b.c_str(), c.c_str(),
                d.c_str(), e.c_str());
}

}  // namespace

std::string ArchiveRow(const std::string& reportLine) {
  std::string line = reportLine;
  StripLineEnd(line);
  // Missing fields stay empty: "a,b,c" gives a, b, c and two empty columns. Text after a fifth
  // comma does not appear.
  std::vector<std::string> fields(5);
  std::size_t start = 0;
  for (std::string& field : fields) {
    if (start > line.size()) break;
    std::size_t comma = line.find(',', start);
    field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return RowOf(fields[0], fields[1], fields[2], fields[3], fields[4]);
}

ArchiveCheck ArchiveCheckOf(const ServerRun& run, const std::string& folder, const std::string& name) {
  ArchiveCheck check;
  check.hostRoot = run.env.hostRoot;
  check.serverFolder = run.env.serverFolder;
  check.archiveFolder = folder;
  check.archiveName = name;
  return check;
}

void ListArchive(ServerRun& run, const ArchiveCheck& check, TextFile& note) {
  const std::string report = check.serverFolder + "\\arvet.rep";
  DeleteBestEffort(*run.platform, report);  // the checker writes it anew
  if (check.onDeleted) check.onDeleted(report);
  if (check.waitBeforeStartMs > 0) run.platform->Sleep(check.waitBeforeStartMs);
  const std::string program = check.hostRoot + "\\arvet.exe";
  const std::string archive = check.archiveFolder + "\\" + check.archiveName;
  const std::string commandLine = program + " " + archive + " " + check.serverFolder;
  if (check.onCalling) check.onCalling(commandLine);
  // The archive and the server folder go as separate arguments; commandLine is built only for the
  // callback and the log.
  std::unique_ptr<StartedProgram> checker = run.platform->StartHidden(program, {archive, check.serverFolder});
  if (!checker) {
    // Nothing will come: no waiting for a report.
    if (check.debugLog) check.debugLog->Write("Couldn't start " + commandLine + ": no listing\n");
    return;
  }
  run.platform->Sleep(kStartWaitMs);
  DoZip(run, check.serverFolder, check.archiveName, check.debugLog, note);
  // A checker still at work when the listing is done would write its report
  // where the next listing looks for its own.
  if (checker->Running()) {
    const bool ended = checker->End();
    if (check.debugLog)
      check.debugLog->Write(ended ? "Arvet was still running: ended\n"
                                  : "Arvet was still running and could not be ended\n");
  }
}

void DoZip(ServerRun& run, const std::string& serverFolder, const std::string& archiveName,
           TextFile* debugLog, TextFile& note) {
  if (debugLog) SetStatusLabel(run, "Do Zip");
  const std::string path = serverFolder + "\\arvet.rep";
  TextFile report;
  for (int tries = 0; !report.Open(*run.platform, path, FileMode::Read);) {
    run.platform->Sleep(kOpenWaitMs);
    if (++tries == kOpenTries) {
      if (debugLog) debugLog->Write("Arvet NO RETURN\n");
      return;
    }
  }
  // A report that opens but stays empty gives no listing and no debug line.
  for (int tries = 0; report.Size() == 0; ++tries) {
    if (tries == kFillTries) return;
    run.platform->Sleep(kFillWaitMs);
  }
  std::string line;
  if (debugLog) {
    debugLog->Write("Arvet returned - \n");
    while (report.ReadLine(line, kReportLine))
      if (EndsWithLineEnd(line)) debugLog->Write(line);
    // Rewinds so that the listing reads the report from its first line again.
    report.Seek(0);
  }
  report.ReadLine(line, kReportLine);  // the checker's status line
  note.Write(Format("\n\n%s Contains the following :-\n", archiveName.c_str()));
  note.Write(RowOf("Name", "Date", "Time", "Compressed", "Uncompressed"));
  // Only complete lines are members: a last line without its end is not.
  while (report.ReadLine(line, kReportLine) && !(!EndsWithLineEnd(line) && report.AtEnd()))
    note.Write(ArchiveRow(line));
}
