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

std::int64_t Size(Platform& platform, const std::string& path) {
  std::unique_ptr<File> file = platform.Open(path, FileMode::Read);
  return file ? file->Size() : 0;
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
  // An earlier run that failed part way may have left part of the line
  // (a full disk): the line starts on a line of its own.
  const bool cutShort = entry && os.Exists(path) && Size(os, path) > std::strtoll(entry->Field(0).c_str(), nullptr, 10);
  std::int64_t size = os.Exists(path) ? Size(os, path) : 0;
  // On the disk before the line is added, and the line on the disk before
  // the record says it is there: a power cut neither adds it twice nor
  // loses it.
  if (!run.record.Note(step, false, "line", {std::to_string(size)}, true)) return false;
  TextFile log;
  const bool added = log.Open(os, path, FileMode::Append) && log.Write(cutShort ? "\n" + line : line) &&
                     log.Raw()->Sync() && log.Close();
  if (added)
    run.record.Note(step, true, "line", {});
  else
    run.record.MarkUnfinished();
  return added;
}
