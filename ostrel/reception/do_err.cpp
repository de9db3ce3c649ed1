#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "common/engine_folder.h"
#include "common/failure.h"
#include "common/file_copy.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/operator_folder.h"
#include "common/text_util.h"
#include "ostrel/reception/reception.h"
#include "ostrel/requests/file_catalogue.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/state/footers.h"

namespace {

// What an error report says of the original it asks about, read as the
// engine reads it: from the first line that starts with "7PLUS " (a line
// ends at LF, CR or CR LF and is cut every 1024 bytes), which must be
// "7PLUS error report: NAME.EXT 011 [/long name/] [size]". The engine
// looks the original up by the long name when the report gives one, else
// by NAME.EXT, and names its correction files after NAME.EXT. Whatever
// the lines before it say, this is the file the answer is made from.
struct ReportedOriginal {
  std::string name83;
  std::string lookUp;  // empty when the report names no original
};

constexpr std::size_t kEngineReportLine = 1024;

ReportedOriginal ParseReportLine(const std::string& line) {
  ReportedOriginal original;
  const std::string start = "7PLUS error report:";
  if (!line.starts_with(start)) return original;
  std::size_t at = start.size();
  const auto nextWord = [&] {
    at = std::min(line.find_first_not_of(' ', at), line.size());
    const std::size_t end = std::min(line.find(' ', at), line.size());
    const std::string word = line.substr(at, end - at);
    at = end;
    return word;
  };
  original.name83 = nextWord();
  nextWord();  // lines per part
  at = std::min(line.find_first_not_of(' ', at), line.size());
  if (at == line.size() || line[at] != '/') {
    original.lookUp = original.name83;
    return original;
  }
  // A long name without its closing slash names nothing, for the engine too.
  const std::size_t end = line.find('/', at + 1);
  if (end != std::string::npos) original.lookUp = line.substr(at + 1, end - at - 1);
  return original;
}

ReportedOriginal ReadReportedOriginal(RunContext& run, const std::string& path) {
  std::unique_ptr<File> file = run.Os().Open(path, FileMode::Read);
  if (!file) return {};
  std::string line;
  bool afterCr = false;
  char block[4096];
  std::size_t got = 0;
  for (;;) {
    if (!file->Read(block, sizeof block, got)) return {};
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = block[i];
      const bool lineEnd = c == '\r' || c == '\n';
      const bool secondHalfOfCrLf = afterCr && c == '\n';
      afterCr = c == '\r';
      if (secondHalfOfCrLf) continue;
      if (!lineEnd) line.push_back(c);
      if (lineEnd || line.size() == kEngineReportLine) {
        if (line.starts_with("7PLUS ")) return ParseReportLine(line);
        line.clear();
      }
    }
  }
  return line.starts_with("7PLUS ") ? ParseReportLine(line) : ReportedOriginal{};
}

// Mails one correction file to the sender. False when the reply could not
// be written completely (it is then removed).
bool SendCorrectionFile(RunContext& run, const std::string& folder, const std::string& name) {
  NewMessage reply;
  if (!reply.Create(run, run.env.sendFolder, NameForm::SingleStep, NameExtensions::SrvThenTxt, ".srv")) {
    DebugLog(run, "Couldn't create a reply in " + run.env.sendFolder + "\n" + ReasonLine());
    return false;
  }
  reply.Write(Format("P\n%s\n%s\n7+ :%s\n%s\n\n", run.header.from.c_str(), run.header.fromBbs.c_str(),
                     UpperAscii(name).c_str(), run.bid.c_str()));
  if (AppendFileBytes(run.Os(), folder + "\\" + name, reply.Text()) != CopyOutcome::Copied) reply.Abandon();
  reply.Write("\n\n" + OstrelFooter(run.settings.longFooter));
  if (!reply.Finish()) {
    DebugLog(run, "Couldn't write the reply with " + name + " completely\n" + ReasonLine());
    return false;
  }
  IncBid(run);
  return true;
}

// The original an error report asks about, read once in a run and its
// re-runs: the saved report is gone once answered, and a run of the
// message after a kill reads what it said from the record.
ReportedOriginal ReadReportedOriginalOnce(RunContext& run, const std::string& savedReport) {
  const int step = run.record.Next();
  if (const RecordEntry* read = run.record.Find(step, "report read"); read && read->done)
    return {read->Field(0), read->Field(1)};
  const ReportedOriginal original = ReadReportedOriginal(run, savedReport);
  run.record.Note(step, true, "report read", {original.name83, original.lookUp});
  return original;
}

// Runs the engine on the saved report in the original's folder (the
// current one) and returns the names it made there; the debug log gets the
// engine's report. None when the system kept the engine from writing them.
std::optional<std::set<std::string>> RunEngineOnReport(RunContext& run, const std::string& folder,
                                                       const std::string& reportName,
                                                       const std::set<std::string>& before) {
  const std::string commandLine =
      "-Q " + EngineArgument(WithSeparator(run.Os().NativePath(run.env.extractFolder)) + reportName);
  DebugLog(run, Format("Changed into %s\n", UpperAscii(folder).c_str()));
  DebugLog(run, Format("Do_err: called 7plus with : %s\n", commandLine.c_str()));
  const int result = CallEngine(run, commandLine);
  LogEngineReport(run, "7PLUS returned :\n", folder + "\\7plus.out", "Error no return from 7PLUS\n");
  if (IsSystemFailure(result)) return std::nullopt;
  std::set<std::string> made;
  for (const std::string& file : NamesIn(run.Os(), folder))
    if (!before.count(file)) made.insert(file);
  return made;
}

// The engine writes its outputs in `folder`, a folder of the operator's:
// only what this call made is removed afterwards, and a file of the
// operator's that the engine would write over keeps it from running at
// all (none then, and the saved report goes). The record keeps which names
// were there before, so that whatever a run cut short left here is removed
// too, and nothing else.
// The names made come back in the order they are applied in: base.cor
// first, then base.c01, base.c02 ...
std::optional<std::vector<std::string>> MakeCorrectionFiles(RunContext& run, const std::string& folder,
                                                            const std::string& engineBase,
                                                            const std::string& savedReport,
                                                            const std::string& reportName) {
  const int step = run.record.Next();
  const RecordEntry* entry = run.record.Find(step, kMadeIn);
  std::set<std::string> made;
  if (entry && entry->done) {
    made = SplitNames(entry->Field(3));
  } else {
    if (entry) RemoveWhatTheEngineMade(run.Os(), folder, entry->Field(1), SplitNames(entry->Field(2)));
    const std::set<std::string> before = NamesIn(run.Os(), folder);
    const auto wouldBeWrittenOver = [&](const std::string& file) { return IsEngineOutput(file, engineBase, false); };
    if (std::any_of(before.begin(), before.end(), wouldBeWrittenOver)) {
      DebugLog(run, "The folder holds a file the engine would write over (" + engineBase +
                        ".cor or 7plus.out): no correction file made\n");
      DeleteBestEffort(run.Os(), savedReport);
      run.record.Note(step, true, kMadeIn, {folder, engineBase, JoinNames(before), ""});
      return std::nullopt;
    }
    if (!run.record.Note(step, false, kMadeIn, {folder, engineBase, JoinNames(before)}, true)) {
      DebugLog(run, "Couldn't put the record of the engine call on the disk: no correction file made\n" + ReasonLine());
      return std::nullopt;
    }
    const std::optional<std::set<std::string>> ran = RunEngineOnReport(run, folder, reportName, before);
    if (!ran) {
      // Under way in the record: the next run of the message clears what
      // this call left and makes the correction files again.
      DebugLog(run, "The engine could not write the correction files: the message stays for the next run\n");
      run.record.MarkUnfinished();
      return std::nullopt;
    }
    made = *ran;
    // The engine's files under their names on the disk before the record
    // says they are made: after a power cut no work name of theirs is back.
    if (!run.Os().SyncFolder(folder)) {
      DebugLog(run, "Couldn't put the correction files in " + folder + " on the disk\n" + ReasonLine());
      run.record.MarkUnfinished();
      return std::nullopt;
    }
    run.record.Note(step, true, kMadeIn, {folder, engineBase, JoinNames(before), JoinNames(made)});
  }
  std::vector<std::string> ordered(made.begin(), made.end());
  std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    const bool corA = a.size() > 4 && a.compare(a.size() - 4, 4, ".cor") == 0;
    const bool corB = b.size() > 4 && b.compare(b.size() - 4, 4, ".cor") == 0;
    return corA != corB ? corA : a < b;
  });
  return ordered;
}

}  // namespace

bool DoErr(RunContext& run, const std::string& name) {
  SetStatusLabel(run, "Do Error");
  const std::string savedReport = run.env.extractFolder + "\\" + name;
  // Only a file the catalogue offers is answered from, and it is looked up
  // by the name the engine will use: not by what the line after the
  // marker says, nor by the report's 8.3 name when a long name follows it.
  const ReportedOriginal original = ReadReportedOriginalOnce(run, savedReport);
  run.sevenPlusName = original.lookUp;
  const FileFolder source = FindFileFolder(run, run.sevenPlusName);
  if (source.noCatalogue) {
    DoError(run, ProblemCode::CatalogueMissing);
    return true;
  }
  if (!source.folder) {
    DeleteBestEffort(run.Os(), savedReport);
    DebugLog(run, Format("\nOrigional File %s not found\n\n", name.c_str()));
    return true;
  }

  EngineFolder inSource(run.Os(), *source.folder);
  const std::string& folder = inSource.Folder();
  if (!inSource.Entered()) {
    DebugLog(run, "Couldn't change into " + folder + ": no correction file made\n" + ReasonLine());
    DebugLog(run, inSource.Leave());
    return false;
  }
  const std::string engineBase = LowerAscii(original.name83.substr(0, original.name83.rfind('.')));
  const std::optional<std::vector<std::string>> made =
      MakeCorrectionFiles(run, folder, engineBase, savedReport, BaseName(name) + ".err");
  if (!made) {
    DebugLog(run, inSource.Leave());
    return true;
  }
  bool complete = true;
  for (const std::string& file : *made) {
    if (IsEngineOutput(file, engineBase, false) && file != "7plus.out")
      complete = SendCorrectionFile(run, folder, file) && complete;
  }
  // A correction file not sent stays with the report for the next run of
  // the message, which sends what this one could not.
  if (complete) {
    for (const std::string& file : *made) DeleteBestEffort(run.Os(), folder + "\\" + file);
    // What stays after a failed sync comes back as a leftover the station check shows.
    (void)run.Os().SyncFolder(folder);
    DeleteBestEffort(run.Os(), savedReport);
    DeleteBestEffort(run.Os(), run.env.extractFolder + "\\7plus.out");
  }
  DebugLog(run, inSource.Leave());
  DebugLog(run, Format("Changed into %s\n", inSource.Previous().c_str()));
  return complete;
}
