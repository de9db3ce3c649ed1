/*
 * Turns a finished 7PLUS decode or correction into the operator's success note. WriteSuccessNote
 * fills a SuccessNote whose file callback runs PlaceDecodedFile and whose list callback lists the
 * archive in the folder that callback returned; the shared WriteSuccessNote overload drives both.
 * PlaceDecodedFile files the file through FileDecodedFile, tells the note where it went and
 * appends one line to the 7PLUS log. FindSuccessLine and TimeLine also serve Do7 and DoCor.
 */
#include "ostrel/reception/decoded_file.h"

#include "common/archive_listing.h"
#include "common/decoded_file.h"
#include "common/failure.h"
#include "common/file_copy.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "ostrel/reception/do_7_ack.h"
#include "ostrel/state/footers.h"

// Every call also sets the status label to "Time Line", so calling it changes what the status
// window shows.
std::string TimeLine(RunContext& run) {
  SetStatusLabel(run, "Time Line");
  return DayMonthYearTime(run.Os().Now());
}

std::string PlaceDecodedFile(RunContext& run, const std::string& name, TextFile& note) {
  const std::string& root = run.env.hostRoot;
  const FiledFile filed = FileDecodedFile(run, root, run.env.extractFolder, name, run.settings.overwriteDecoded,
                                          kCopyBlock);
  const char* logForm = "%s - [SUCCESS] 7DECODE\\%s, personal mail from %s.\n";
  if (filed.outcome == FiledFile::Outcome::LeftAsExisting) {
    note.Write(Format("The file has been put in the %s\\7EXTRACT directory\n\n", root.c_str()));
    logForm = "%s - [SUCCESS] 7EXTRACT\\%s, personal mail from %s.\n";
  } else {
    note.Write(Format("The file has been put in the %s\\7DECODE directory\n\n", root.c_str()));
    std::string problem;
    // The failure outcomes exclude one another, and each gives one line to both the debug log and
    // the note; any other outcome leaves problem empty, and the note gets only the 7DECODE line.
    if (filed.outcome == FiledFile::Outcome::NotOpened)
      problem = Format("Couldn't open - %s or %s\n", filed.target.c_str(), name.c_str());
    if (filed.outcome == FiledFile::Outcome::NotCopied)
      problem = Format("Couldn't copy - %s to %s: the file stays in %s\n", name.c_str(),
                       filed.target.c_str(), run.env.extractFolder.c_str());
    if (filed.outcome == FiledFile::Outcome::MovedCopyKept)
      problem = CopyKeptLine(run.env.extractFolder, name);
    if (!problem.empty()) {
      DebugLog(run, problem + ReasonLine());  // the note keeps the operator's words only
      note.Write(problem);
    }
  }
  AppendSevenPlusLog(run, Format(logForm, TimeLine(run).c_str(), name.c_str(), run.header.from.c_str()));
  // Where the archive checker finds it: 7decode even after a failed copy,
  // as the operator's note says.
  return filed.outcome == FiledFile::Outcome::LeftAsExisting ? filed.folder : root + "\\7decode";
}

std::optional<std::string> FindSuccessLine(RunContext& run, const std::string& marker) {
  const std::optional<std::string> found =
      FindSuccessName(run.Os(), run.env.extractFolder + "\\7plus.out", marker);
  if (!found) return std::nullopt;
  return UpperAscii(*found);
}

bool WriteSuccessNote(RunContext& run, const std::string& decodedName) {
  SuccessNote how;
  how.recipient = run.header.to;
  how.footer = OstrelFooter(run.settings.longFooter);
  how.logsUnfiledName = true;
  // Both callbacks capture run and decodedName by reference, so they may be called only while this
  // function runs.
  how.file = [&](TextFile& note) { return PlaceDecodedFile(run, decodedName, note); };
  how.list = [&](const std::string& folder, TextFile& note) {
    ArchiveCheck check = ArchiveCheckOf(run, folder, decodedName);
    if (run.debugLog.IsOpen()) {
      check.onDeleted = [&run](const std::string& report) { DebugLog(run, "Deleting " + report + "\n"); };
      check.onCalling = [&run](const std::string& command) { DebugLog(run, "Calling " + command + "\n"); };
      check.debugLog = &run.debugLog;
    }
    ListArchive(run, check, note);
    note.Write("\n\n");
  };
  return WriteSuccessNote(run, decodedName, how);
}
