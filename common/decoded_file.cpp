#include "common/decoded_file.h"

#include <cctype>
#include <cstdlib>

#include "common/failure.h"
#include "common/file_copy.h"
#include "common/logged_line.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "sevenplus/file_name_rule.h"

std::optional<std::string> FindSuccessName(Platform& platform, const std::string& reportPath,
                                           const std::string& marker) {
  TextFile report;
  if (!report.Open(platform, reportPath, FileMode::Read)) return std::nullopt;
  std::string line;
  while (report.ReadLine(line)) {
    if (line.find(marker) == std::string::npos) continue;
    // A name may hold commas and apostrophes, but never "', ": the name
    // ends at the one before the byte count.
    const std::size_t quote = line.find('\'');
    if (quote == std::string::npos) continue;
    const std::size_t end = line.rfind(kestrum::kSuccessNameEnd);
    if (end == std::string::npos || end <= quote) continue;
    return line.substr(quote + 1, end - quote - 1);
  }
  return std::nullopt;
}

namespace {

// FiledFile::Outcome in the record, in its order.
const char* const kOutcomes[] = {"moved", "moved, copy kept", "left", "not opened", "not copied"};

// Moves the file into 7decode: a rename where the two folders allow one,
// else a copy that replaces the target only once whole.
FiledFile::Outcome MoveIntoDecode(ServerRun& run, const std::string& source, const std::string& target,
                                  std::size_t block) {
  Platform& os = *run.platform;
  if (os.Rename(source, target)) return FiledFile::Outcome::Moved;
  // Neither a rename nor a copy can be made without the file or without
  // the folder it goes to.
  if (!os.Exists(source) || !os.Exists(target.substr(0, target.find_last_of('\\')))) return FiledFile::Outcome::NotOpened;
  switch (CopyFileBytes(os, source, target, run.record.WorkPathFor(target), block)) {
    case CopyOutcome::Copied:
      return os.Delete(source) ? FiledFile::Outcome::Moved : FiledFile::Outcome::MovedCopyKept;
    case CopyOutcome::Missing:
    case CopyOutcome::NoTarget:
      return FiledFile::Outcome::NotOpened;
    case CopyOutcome::Failed:
      break;
  }
  return FiledFile::Outcome::NotCopied;
}

}  // namespace

FiledFile FileDecodedFile(ServerRun& run, const std::string& hostRoot, const std::string& extractFolder,
                          const std::string& name, bool overwrite, std::size_t block) {
  Platform& os = *run.platform;
  FiledFile filed;
  filed.target = hostRoot + "\\7decode\\" + name;
  const std::string source = extractFolder + "\\" + name;
  const int step = run.record.Next();
  const RecordEntry* entry = run.record.Find(step, "filed");
  bool unrecorded = false;
  if (entry && entry->done) {
    for (int i = 0; i < 5; ++i)
      if (entry->Field(0) == kOutcomes[i]) filed.outcome = static_cast<FiledFile::Outcome>(i);
  } else if (entry) {
    // Under way when an earlier run ended: finished now, once.
    filed.outcome = os.Exists(source) ? MoveIntoDecode(run, source, filed.target, block) : FiledFile::Outcome::Moved;
  } else if (!overwrite && os.Exists(filed.target)) {
    filed.outcome = FiledFile::Outcome::LeftAsExisting;
  } else if (run.record.Note(step, false, "filed", {}, true)) {
    filed.outcome = MoveIntoDecode(run, source, filed.target, block);
  } else {
    unrecorded = true;  // not opened: the record can't say a move is under way (the run is unfinished)
  }
  if ((!entry || !entry->done) && !unrecorded)
    run.record.Note(step, true, "filed", {kOutcomes[static_cast<int>(filed.outcome)]});
  const bool inDecode =
      filed.outcome == FiledFile::Outcome::Moved || filed.outcome == FiledFile::Outcome::MovedCopyKept;
  filed.folder = hostRoot + (inDecode ? "\\7decode" : "\\7extract");
  return filed;
}

bool WriteSuccessNote(ServerRun& run, const std::string& name, const SuccessNote& how) {
  NewMessage note;
  // Without the note the decoded file is still filed and logged.
  if (!note.Create(run, run.env.receiveFolder, NameForm::SingleStep))
    run.Log("Couldn't create a note in " + run.env.receiveFolder + "\n" + ReasonLine());
  note.Write(Format("N\n%s\nSYSTEM\n\n7PLUS Report\n%s has been successfully decoded.\n\n", how.recipient.c_str(),
                    name.c_str()));
  if (!kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded)) {
    note.Write("The file name is not a plain file name, so the file was not filed.\n\n");
    if (how.logsUnfiledName) run.Log("The decoded name " + name + " is not a plain file name: not filed\n");
  } else {
    const std::string folder = how.file(note.Text());
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && EqualsIgnoringCase(name.substr(dot), ".ZIP") && !note.Replayed()) {
      note.Write(Format("Zip Message from %s @ %s\n\n", run.header.from.c_str(), run.header.fromBbs.c_str()));
      how.list(folder, note.Text());
    }
  }
  note.Write(how.footer);
  if (!note.Finish()) {
    run.Log("Couldn't write the note for " + name + " completely\n" + ReasonLine());
    return false;
  }
  CountNote(run);
  return true;
}

std::string CopyKeptLine(const std::string& extractFolder, const std::string& name) {
  return "Couldn't delete - " + extractFolder + "\\" + name + ": a copy stays there as well\n";
}

void AppendSevenPlusLog(ServerRun& run, const std::string& line) {
  if (!AppendLineOnce(run, run.env.hostRoot + "\\7pluslog.txt", line)) run.Log("Couldn't add to 7pluslog.txt: " + line + ReasonLine());
}

namespace {

// The files of a decode that a successful "-k" call of the engine removes:
// the parts, the correction files, the error reports (BASE.7PL, BASE.Pxx,
// BASE.COR, BASE.Cxx, BASE.ERR, BASE.Exx), and its index.
void RemoveUsedFiles(Platform& os, const std::string& folder, const std::string& base) {
  for (const FolderEntry& entry : os.ListFolder(folder, base + ".*")) {
    const std::string extension = LowerAscii(entry.name.substr(base.size() + 1));
    const bool numbered = extension.size() == 3 && (extension[0] == 'p' || extension[0] == 'c' || extension[0] == 'e') &&
                          std::isxdigit(static_cast<unsigned char>(extension[1])) &&
                          std::isxdigit(static_cast<unsigned char>(extension[2]));
    if (!entry.isFolder && (numbered || extension == "7pl" || extension == "cor" || extension == "err" ||
                            extension == "7ix"))
      DeleteBestEffort(os, folder + "\\" + entry.name);
  }
}

}  // namespace

bool DecodeWaits(Platform& platform, const std::string& extractFolder, const std::string& base) {
  return platform.Exists(extractFolder + "\\" + base + ".7mf") || platform.Exists(extractFolder + "\\" + base + ".7pl");
}

EngineOutcome RunEngineOnce(ServerRun& run, const std::string& extractFolder, const std::string& base,
                            const std::string& marker, const std::function<EngineOutcome()>& call) {
  Platform& os = *run.platform;
  const int step = run.record.Next();
  const RecordEntry* entry = run.record.Find(step, "engine");
  EngineOutcome outcome;
  if (entry && entry->done) {
    outcome.kind = static_cast<EngineOutcome::Kind>(std::atoi(entry->Field(0).c_str()));
    outcome.name = entry->Field(1);
    return outcome;
  }
  // Under way when an earlier run ended: the engine may have finished and
  // used up what it was given; its success line says so.
  std::optional<std::string> left;
  if (entry) {
    left = FindSuccessName(os, extractFolder + "\\7plus.out", marker);
    if (left && !os.Exists(extractFolder + "\\" + *left)) left.reset();
  }
  if (left) {
    outcome = {EngineOutcome::Kind::Succeeded, *left, true};
    RemoveUsedFiles(os, extractFolder, base);
    DeleteBestEffort(os, extractFolder + "\\~$7plus.out");  // the report it was still writing
  } else if (!run.record.Note(step, false, "engine", {}, true)) {
    // On the disk before the engine runs, or no engine: it changes what it
    // is given.
    run.Log("Couldn't put the record of the engine call on the disk: the engine is not called\n" + ReasonLine());
    outcome.kind = EngineOutcome::Kind::Failed;
    return outcome;
  } else {
    outcome = call();
  }
  if (outcome.kind == EngineOutcome::Kind::Failed) {
    run.record.MarkUnfinished();  // under way: the next run calls the engine again
    return outcome;
  }
  // On the disk before what the engine left (7plus.out, the parts) goes:
  // until then a run after a power cut learns the outcome from it.
  if (!run.record.Note(step, true, "engine", {std::to_string(static_cast<int>(outcome.kind)), outcome.name}, true)) {
    run.Log("Couldn't put the outcome of the engine call on the disk: what the engine left stays for the next run\n" +
            ReasonLine());
    outcome.kind = EngineOutcome::Kind::Failed;
  }
  return outcome;
}
