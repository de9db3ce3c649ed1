#include "tamsel/decoded_file.h"

#include "common/archive_listing.h"
#include "common/decoded_file.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "sevenplus/file_name_rule.h"

namespace {

// Files the decoded file; returns the folder it lies in afterwards.
std::string FileIt(TamselRun& run, const std::string& name, TextFile& note) {
  const std::string& root = run.env.hostRoot;
  const FiledFile filed =
      FileDecodedFile(run, root, run.env.extractFolder, name, run.flags.overwriteDecoded, kTamselCopyBlock);
  const std::string time = DayMonthYearTime(run.Os().Now());
  const std::string upper = UpperAscii(name);
  std::string logLine;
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
      if (filed.outcome == FiledFile::Outcome::MovedCopyKept) {
        const std::string line = CopyKeptLine(run.env.extractFolder, name);
        TamselLog(run, line);
        note.Write(line);
      }
      logLine = Format("%s - [SUCCESS] 7DECODE\\%s, bulletin from %s.\n", time.c_str(), upper.c_str(),
                       run.header.from.c_str());
      break;
    case FiledFile::Outcome::NotOpened:
    case FiledFile::Outcome::NotCopied:
      // Only the debug log and, in debug mode, the note say so.
      if (run.flags.debug) {
        const std::string line = Format("Couldn't open - %s or %s\n", filed.target.c_str(), name.c_str());
        TamselLog(run, line);
        note.Write(line);
      }
      break;
  }
  if (!logLine.empty() && !AppendSevenPlusLog(run, root, logLine))
    TamselLog(run, "Couldn't add to 7pluslog.txt: " + logLine);
  return filed.folder;
}

void ListArchiveInNote(TamselRun& run, const std::string& name, const std::string& folder,
                       TextFile& note, bool logDeletingAndCalling) {
  note.Write(Format("Zip Message from %s @ %s\n\n", run.header.from.c_str(), run.header.fromBbs.c_str()));
  ArchiveCheck check;
  check.hostRoot = run.env.hostRoot;
  check.serverFolder = run.env.serverFolder;
  check.archiveFolder = folder;
  check.archiveName = name;
  check.waitBeforeStartMs = 500;
  // The listing's trace is one group of the log, open for DoZip's lines too.
  TextFile log;
  if (run.flags.debug) {
    log.Open(run.Os(), run.env.serverFolder + "\\Tamsel.log", FileMode::Append);
    check.debugLog = &log;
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

bool WriteTamselSuccessNote(TamselRun& run, const std::string& name, ListingEnd listingEnd,
                            bool logDeletingAndCalling) {
  NewMessage note;
  if (!note.Create(run, run.env.receiveFolder, NameForm::SingleStep))
    TamselLog(run, "Couldn't create a note in " + run.env.receiveFolder + "\n");
  note.Write(Format("N\n%s\nSYSTEM\n\n7PLUS Report\n%s has been successfully decoded.\n\n",
                    run.env.ownCall.c_str(), name.c_str()));
  if (!kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded)) {
    note.Write("The file name is not a plain file name, so the file was not filed.\n\n");
  } else {
    const std::string folder = FileIt(run, name, note.Text());
    const std::size_t dot = name.find('.');
    // A note an earlier run placed needs no listing.
    if (dot != std::string::npos && EqualsIgnoringCase(name.substr(dot), ".ZIP") && !note.Replayed()) {
      ListArchiveInNote(run, name, folder, note.Text(), logDeletingAndCalling);
      if (listingEnd == ListingEnd::LineEnds) note.Write("\n\n");
    }
  }
  note.Write(TamselFooterBlock());
  if (!note.Finish()) {
    TamselLog(run, "Couldn't write the note for " + name + " completely\n");
    return false;
  }
  CountNote(run);
  return true;
}
