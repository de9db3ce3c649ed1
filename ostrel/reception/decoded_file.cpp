#include "ostrel/reception/decoded_file.h"

#include "common/archive_listing.h"
#include "common/file_copy.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "file_name_rule.h"
#include "ostrel/reception/do_7_ack.h"

InExtractFolder::InExtractFolder(RunContext& run) : run_(run), previous_(run.Os().CurrentFolder()) {
  entered_ = run.Os().SetCurrentFolder(run.env.extractFolder);
  // The engine deletes the parts it used in whatever folder is current: it
  // must never run anywhere else.
  if (!entered_) DebugLog(run, "Couldn't change into " + run.env.extractFolder + ": the engine is not run\n");
}

InExtractFolder::~InExtractFolder() {
  if (entered_ && !run_.Os().SetCurrentFolder(previous_))
    DebugLog(run_, "Couldn't change back into " + previous_ + "\n");
}

std::string TimeLine(RunContext& run) {
  SetStatusLabel(run, "Time Line");
  return DayMonthYearTime(run.Os().Now());
}

void SevenPlusLog(RunContext& run, const std::string& line) {
  TextFile log;
  if (!log.Open(run.Os(), run.env.hostRoot + "\\7pluslog.txt", FileMode::Append) ||
      !log.Write(line) || !log.Close())
    DebugLog(run, "Couldn't add to 7pluslog.txt: " + line);
}

std::string PlaceDecodedFile(RunContext& run, const std::string& name, TextFile& note) {
  const std::string& root = run.env.hostRoot;
  const std::string target = root + "\\7decode\\" + name;
  const std::string source = run.env.extractFolder + "\\" + name;
  std::string folder;
  const char* logForm;
  if (!run.settings.overwriteDecoded && run.Os().Exists(target)) {
    note.Write(Format("The file has been put in the %s\\7EXTRACT directory\n\n", root.c_str()));
    folder = root + "\\7extract";
    logForm = "%s - [SUCCESS] 7EXTRACT\\%s, personal mail from %s.\n";
  } else {
    note.Write(Format("The file has been put in the %s\\7DECODE directory\n\n", root.c_str()));
    // A file it replaces stays whole until the copy is, and the received
    // copy goes only once the filed copy is complete.
    std::string problem;
    switch (CopyFileBytes(run.Os(), source, target, CompleteFile::Kind::Replacing)) {
      case CopyOutcome::Copied:
        if (!run.Os().Delete(source)) DebugLog(run, "Couldn't delete " + source + "\n");
        break;
      case CopyOutcome::Missing:
      case CopyOutcome::NoTarget:
        problem = Format("Couldn't open - %s or %s\n", target.c_str(), name.c_str());
        break;
      case CopyOutcome::Failed:
        problem = Format("Couldn't copy - %s to %s: the file stays in %s\n", name.c_str(),
                         target.c_str(), run.env.extractFolder.c_str());
        break;
    }
    if (!problem.empty()) {
      DebugLog(run, problem);
      note.Write(problem);
    }
    folder = root + "\\7decode";
    logForm = "%s - [SUCCESS] 7DECODE\\%s, personal mail from %s.\n";
  }
  SevenPlusLog(run, Format(logForm, TimeLine(run).c_str(), name.c_str(), run.header.from.c_str()));
  return folder;
}

bool FindSuccessLine(RunContext& run, const std::string& marker, std::string& name) {
  const std::string reportPath = run.env.extractFolder + "\\7plus.out";
  TextFile report;
  if (!report.Open(run.Os(), reportPath, FileMode::Read)) return false;
  bool found = false;
  std::string line;
  while (!found && report.ReadLine(line)) {
    if (line.find(marker) == std::string::npos) continue;
    // The name stands between the first "'" and the next "',"; a line
    // without them names nothing and counts as no success line.
    std::size_t quote = line.find('\'');
    if (quote == std::string::npos) continue;
    std::size_t comma = line.find(',', quote + 1);
    if (comma == std::string::npos || comma < quote + 2) continue;
    name = UpperAscii(line.substr(quote + 1, comma - quote - 2));
    found = true;
  }
  report.Close();
  run.Os().Delete(reportPath);
  return found;
}

bool WriteSuccessNote(RunContext& run, const std::string& decodedName) {
  NewMessage note;
  // Without the note the decoded file is still filed and logged.
  if (!note.Create(run, run.env.receiveFolder, NameForm::SingleStep))
    DebugLog(run, "Couldn't create a note in " + run.env.receiveFolder + "\n");
  note.Write(Format("N\n%s\nSYSTEM\n\n7PLUS Report\n%s has been successfully decoded.\n\n",
                    run.header.to.c_str(), decodedName.c_str()));
  if (!kestrum::IsPlainFileName(decodedName, kestrum::NameUse::Decoded)) {
    note.Write("The file name is not a plain file name, so the file was not filed.\n\n");
    DebugLog(run, "The decoded name " + decodedName + " is not a plain file name: not filed\n");
  } else {
    std::string folder = PlaceDecodedFile(run, decodedName, note.Text());
    std::size_t dot = decodedName.find('.');
    if (dot != std::string::npos && EqualsIgnoringCase(decodedName.substr(dot), ".ZIP")) {
      note.Write(Format("Zip Message from %s @ %s\n\n", run.header.from.c_str(),
                        run.header.fromBbs.c_str()));
      ArchiveCheck check;
      check.hostRoot = run.env.hostRoot;
      check.serverFolder = run.env.serverFolder;
      check.archiveFolder = folder;
      check.archiveName = decodedName;
      if (run.debugLog.IsOpen()) {
        check.log = [&run](const std::string& line) { DebugLog(run, line); };
        check.debugLog = &run.debugLog;
      }
      ListArchive(run, check, note.Text());
      note.Write("\n\n");
    }
  }
  note.Write(Footer(ServerProgram::Ostrel, run.settings.longFooter));
  if (!note.Finish()) {
    DebugLog(run, "Couldn't write the note for " + decodedName + " completely\n");
    return false;
  }
  ++run.notesPlaced;
  return true;
}
