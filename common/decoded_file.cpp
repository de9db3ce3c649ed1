#include "common/decoded_file.h"

#include "common/file_copy.h"
#include "file_name_rule.h"
#include "platform/text_file.h"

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

FiledFile FileDecodedFile(Platform& platform, const std::string& hostRoot,
                          const std::string& extractFolder, const std::string& name,
                          bool overwrite, std::size_t block) {
  FiledFile filed;
  filed.target = hostRoot + "\\7decode\\" + name;
  filed.folder = hostRoot + "\\7extract";
  if (!overwrite && platform.Exists(filed.target)) {
    filed.outcome = FiledFile::Outcome::LeftAsExisting;
    return filed;
  }
  const std::string source = extractFolder + "\\" + name;
  switch (CopyFileBytes(platform, source, filed.target, CompleteFile::Kind::Replacing, block)) {
    case CopyOutcome::Copied:
      filed.outcome = platform.Delete(source) ? FiledFile::Outcome::Moved : FiledFile::Outcome::MovedCopyKept;
      filed.folder = hostRoot + "\\7decode";
      break;
    case CopyOutcome::Missing:
    case CopyOutcome::NoTarget:
      filed.outcome = FiledFile::Outcome::NotOpened;
      break;
    case CopyOutcome::Failed:
      filed.outcome = FiledFile::Outcome::NotCopied;
      break;
  }
  return filed;
}

std::string CopyKeptLine(const std::string& extractFolder, const std::string& name) {
  return "Couldn't delete - " + extractFolder + "\\" + name + ": a copy stays there as well\n";
}

bool AppendSevenPlusLog(Platform& platform, const std::string& hostRoot, const std::string& line) {
  TextFile log;
  return log.Open(platform, hostRoot + "\\7pluslog.txt", FileMode::Append) && log.Write(line) &&
         log.Close();
}

InFolder::InFolder(Platform& platform, const std::string& folder)
    : platform_(platform), previous_(platform.CurrentFolder()) {
  entered_ = platform.SetCurrentFolder(folder);
}

InFolder::~InFolder() { Leave(); }

bool InFolder::Leave() {
  if (!entered_) return true;
  entered_ = false;
  return platform_.SetCurrentFolder(previous_);
}
