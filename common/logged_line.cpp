#include "common/logged_line.h"

#include <cstdlib>
#include <memory>

#include "platform/text_file.h"

namespace {

std::string OnDisk(const std::string& text) {
  std::string disk;
  for (char c : text) {
    if (c == '\n') disk += '\r';
    disk += c;
  }
  return disk;
}

// True when the file holds `bytes` somewhere from `from` on.
bool HoldsFrom(Platform& platform, const std::string& path, std::int64_t from, const std::string& bytes) {
  std::unique_ptr<File> file = platform.Open(path, FileMode::Read);
  if (!file || !file->Seek(from)) return false;
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while (file->Read(block, sizeof block, got) && got > 0) text.append(block, got);
  return text.find(bytes) != std::string::npos;
}

}  // namespace

bool AppendLineOnce(ServerRun& run, const std::string& path, const std::string& line) {
  Platform& os = *run.platform;
  const int step = run.record.Next();
  const RecordEntry* entry = run.record.Find(step, "line");
  if (entry && entry->done) return true;
  // Under way when an earlier run ended: added then, or not at all.
  if (entry && HoldsFrom(os, path, std::strtoll(entry->Field(0).c_str(), nullptr, 10), OnDisk(line))) {
    run.record.Note(step, true, "line", {});
    return true;
  }
  std::int64_t size = 0;
  if (std::unique_ptr<File> existing = os.Open(path, FileMode::Read)) size = existing->Size();
  run.record.Note(step, false, "line", {std::to_string(size)});
  TextFile log;
  const bool added = log.Open(os, path, FileMode::Append) && log.Write(line) && log.Close();
  if (added) run.record.Note(step, true, "line", {});
  return added;
}
