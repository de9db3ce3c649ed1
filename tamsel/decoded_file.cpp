/*
 * Writes Tamsel's note for a file the engine has put together. WriteTamselSuccessNote fills a
 * SuccessNote with the own callsign as recipient, the footer and two callbacks, then hands it to
 * WriteSuccessNote. The file callback (FileIt) moves or keeps the file, writes the note's
 * where-it-went lines and the 7pluslog.txt line, and returns the file's folder. The list callback
 * lists a ZIP archive in a given folder into the note, tracing in Tamsel.log when debug is on.
 */
#include "tamsel/decoded_file.h"

#include "common/archive_listing.h"
#include "common/decoded_file.h"
#include "common/failure.h"
#include "common/text_util.h"
#include "common/time_text.h"

namespace {

// Files the decoded file; returns the folder it lies in afterwards.
std::string FileIt(TamselRun& run, const std::string& name, TextFile& note) {
  const std::string& root = run.env.hostRoot;
  const FiledFile filed =
      FileDecodedFile(run, root, run.env.extractFolder, name, run.flags.overwriteDecoded, kTamselCopyBlock);
  const std::string time = DayMonthYearTime(run.Os().Now());
  const std::string upper = UpperAscii(name);
  std::string logLine;
  // For example, pic.zip from N1ABC that was moved gives a log line ending "[SUCCESS]
  // 7DECODE\PIC.ZIP, bulletin from N1ABC.".
  switch (filed.outcome) {
    case FiledFile::Outcome::LeftAsExisting:
      note.Write(Format("The file has been put in the %s\\7EXTRACT directory\n\n", root.c_str()) +
                 "File NOT Moved as it Already exists\n\n");
      logLine = Format("%s - [SUCCESS]7EXTRACT\\%s, bulletin from %s.\n", time.c_str(), upper.c_str(),
                       run.header.from.c_str());
      break;
    case FiledFile::Outcome::Moved:
    case FiledFile::Outcome::MovedCopyKept:
      note.Write(Format("The file has been put in the %s\\7DECODE directory\n\n", root.c_str()));
      // Only this outcome adds the copy-kept line, to both the debug log and the note.
      if (filed.outcome == FiledFile::Outcome::MovedCopyKept) {
        const std::string line = CopyKeptLine(run.env.extractFolder, name);
        TamselLog(run, line + ReasonLine());
        note.Write(line);
      }
      logLine = Format("%s - [SUCCESS] 7DECODE\\%s, bulletin from %s.\n", time.c_str(), upper.c_str(),
                       run.header.from.c_str());
      break;
    // These outcomes leave logLine empty, so no 7pluslog.txt line is written.
    case FiledFile::Outcome::NotOpened:
    case FiledFile::Outcome::NotCopied:
      // Only the debug log and, in debug mode, the note say so.
      if (run.flags.debug) {
        const std::string line = Format("Couldn't open - %s or %s\n", filed.target.c_str(), name.c_str());
        TamselLog(run, line + ReasonLine());
        note.Write(line);
      }
      break;
  }
  if (!logLine.empty()) AppendSevenPlusLog(run, logLine);
  // The folder is returned whatever the outcome, so the listing looks where the file actually
  // lies.
  return filed.folder;
}

// The listing's trace is one group of the log, open for DoZip's lines too.
void ListArchiveInNote(TamselRun& run, const std::string& name, const std::string& folder, TextFile& note,
                       bool logDeletingAndCalling) {
  ArchiveCheck check = ArchiveCheckOf(run, folder, name);
  check.waitBeforeStartMs = 500;
  TextFile log;
  // A debug log that can't be opened costs the listing its trace, nothing else.
  if (run.flags.debug && log.Open(run.Os(), run.env.serverFolder + "\\Tamsel.log", FileMode::Append)) {
    // log is local and the callbacks hold a reference to it, so they are valid only during
    // ListArchive below.
    check.debugLog = &log;
    // True when called after a correction, false after a decode; this picks between the two trace
    // formats.
    if (logDeletingAndCalling) {
      check.onDeleted = [&log](const std::string& report) { log.Write("Deleting " + report + "\n"); };
      check.onCalling = [&log](const std::string& command) { log.Write("Calling " + command + "\n"); };
    } else {
      check.onCalling = [&log](const std::string& command) {
        log.Write("\nCalling Arvetchk with :-\n" + command);
      };
    }
  }
  ListArchive(run, check, note);
}

}  // namespace

// The lambdas capture the arguments by reference and are used only inside WriteSuccessNote.
bool WriteTamselSuccessNote(TamselRun& run, const std::string& name, ListingEnd listingEnd,
                            bool logDeletingAndCalling) {
  SuccessNote how;
  how.recipient = run.env.ownCall;
  how.footer = TamselFooterBlock();
  how.file = [&](TextFile& note) { return FileIt(run, name, note); };
  how.list = [&](const std::string& folder, TextFile& note) {
    ListArchiveInNote(run, name, folder, note, logDeletingAndCalling);
    // Only after a decode; after a correction the footer follows the listing directly.
    if (listingEnd == ListingEnd::LineEnds) note.Write("\n\n");
  };
  return WriteSuccessNote(run, name, how);
}
