#include "ostrel/reception/decoded_file.h"

#include "common/archive_listing.h"
#include "common/file_copy.h"
#include "common/hex_time.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "ostrel/reception/do_7_ack.h"

InExtractFolder::InExtractFolder(RunContext& run) : run_(run), previous_(run.Os().CurrentFolder()) {
  run.Os().SetCurrentFolder(run.env.extractFolder);
}

InExtractFolder::~InExtractFolder() { run_.Os().SetCurrentFolder(previous_); }

std::string TimeLine(RunContext& run) {
  SetStatusLabel(run, "Time Line");
  return DayMonthYearTime(run.Os().Now());
}

void SevenPlusLog(RunContext& run, const std::string& line) {
  TextFile log;
  if (!log.Open(run.Os(), run.env.hostRoot + "\\7pluslog.txt", FileMode::Append)) return;
  log.Write(line);
}

std::string PlaceDecodedFile(RunContext& run, const std::string& name, TextFile& note) {
  const std::string& root = run.env.hostRoot;
  const std::string target = root + "\\7decode\\" + name;
  std::string folder;
  const char* logForm;
  if (!run.settings.overwriteDecoded && run.Os().Exists(target)) {
    note.Write(Format("The file has been put in the %s\\7EXTRACT directory\n\n", root.c_str()));
    folder = root + "\\7extract";
    logForm = "%s - [SUCCESS] 7EXTRACT\\%s, personal mail from %s.\n";
  } else {
    note.Write(Format("The file has been put in the %s\\7DECODE directory\n\n", root.c_str()));
    // The received copy goes only once the filed copy is complete.
    if (CopyFileBytes(run.Os(), run.env.extractFolder + "\\" + name, target)) {
      run.Os().Delete(run.env.extractFolder + "\\" + name);
    } else {
      const std::string line = Format("Couldn't open - %s or %s\n", target.c_str(), name.c_str());
      DebugLog(run, line);
      note.Write(line);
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
    name = ToUpper(line.substr(quote + 1, comma - quote - 2));
    found = true;
  }
  report.Close();
  run.Os().Delete(reportPath);
  return found;
}

void WriteSuccessNote(RunContext& run, const std::string& decodedName) {
  FreeName noteName = FindFreeName(run, run.env.receiveFolder, NameForm::SingleStep);
  TextFile note;
  // Without the note the decoded file is still filed and logged.
  bool noted = note.Open(run.Os(), noteName.path, FileMode::Write);
  note.Write(Format("N\n%s\nSYSTEM\n\n7PLUS Report\n%s has been successfully decoded.\n\n",
                    run.header.to.c_str(), decodedName.c_str()));
  if (!IsPlainFileName(decodedName)) {
    note.Write("The file name is not a plain file name, so the file was not filed.\n\n");
  } else {
    std::string folder = PlaceDecodedFile(run, decodedName, note);
    std::size_t dot = decodedName.find('.');
    if (dot != std::string::npos && EqualsNoCase(decodedName.substr(dot), ".ZIP")) {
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
      ListArchive(run, check, note);
      note.Write("\n\n");
    }
  }
  note.Write(Footer(ServerProgram::Ostrel, run.settings.longFooter));
  note.Close();
  if (noted) ++run.notesPlaced;
}
