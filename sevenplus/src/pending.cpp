// A waiting decode: the index (base.7ix) that lists the lines still
// missing and the metafile (base.7mf) that holds the lines received, saved
// together with the error report (error_report.cpp) that asks the sender
// for the missing ones; and what a call cut short left of one.
#include <algorithm>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

void PutLe(std::string& s, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

[[nodiscard]] bool ReadLe(std::FILE* f, std::uint32_t& value, int bytes) {
  unsigned char b[4];
  if (std::fread(b, 1, static_cast<std::size_t>(bytes), f) != static_cast<std::size_t>(bytes)) return false;
  value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | b[i];
  return true;
}

[[nodiscard]] bool ReadTextField(std::FILE* f, std::string& out, std::size_t maxLen) {
  out.clear();
  while (true) {
    int c = std::fgetc(f);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (out.size() >= maxLen) return false;
    out.push_back(static_cast<char>(c));
  }
}

[[nodiscard]] bool WriteIndex(const std::string& path, const Pending& pending) {
  std::string s = "7PLUS-index\n" + pending.name83 + "\n" + pending.longName + "\n";
  PutLe(s, pending.timestamp, 4);
  PutLe(s, static_cast<std::uint32_t>(pending.geometry.linesPerPart), 2);
  PutLe(s, static_cast<std::uint32_t>(pending.MissingCount()), 4);
  const long lines = pending.geometry.totalLines;
  for (long i = 0; i < lines;) {
    if (!pending.missing[static_cast<std::size_t>(i)]) {
      ++i;
      continue;
    }
    long j = i;
    while (j < lines && pending.missing[static_cast<std::size_t>(j)]) ++j;
    PutLe(s, static_cast<std::uint32_t>(i), 4);
    PutLe(s, static_cast<std::uint32_t>(j), 4);
    i = j;
  }
  PutLe(s, 0xFFFFFFFFu, 4);
  PutLe(s, static_cast<std::uint32_t>(pending.geometry.size), 4);
  return ReplaceWhole(path, [&](std::FILE* f) { return std::fwrite(s.data(), 1, s.size(), f) == s.size(); });
}

}  // namespace

long Pending::MissingCount() const { return static_cast<long>(std::count(missing.begin(), missing.end(), 1)); }

bool Pending::MissesLinesIn(int part) const {
  const auto first = missing.begin() + geometry.Absolute(part, 0);
  return std::any_of(first, first + geometry.LinesIn(part), [](unsigned char m) { return m != 0; });
}

// A seek flushes what the stream holds, so a failed seek also reports a
// write before it that did not land.
bool Pending::FillLine(std::FILE* meta, long absLine, std::string_view soundLine) {
  if (!missing[static_cast<std::size_t>(absLine)]) return true;
  unsigned char decoded[kDataBytes];
  DecodeCodeLine(soundLine, decoded);
  const std::size_t count = geometry.BytesOf(absLine);
  if (std::fseek(meta, absLine * kDataBytes, SEEK_SET) != 0 || std::fwrite(decoded, 1, count, meta) != count)
    return false;
  missing[static_cast<std::size_t>(absLine)] = 0;
  return true;
}

bool ReadIndex(const std::string& path, Pending& pending) {
  FilePtr f(os::Open(path, "rb"));
  if (!f) return false;
  std::string magic;
  if (!ReadTextField(f.get(), magic, 16) || magic != "7PLUS-index") return false;
  if (!ReadTextField(f.get(), pending.name83, 12) || !Valid83Word(pending.name83)) return false;
  if (!ReadTextField(f.get(), pending.longName, 60) || pending.longName.empty()) return false;
  std::uint32_t timestamp, linesPerPart, count;
  if (!ReadLe(f.get(), timestamp, 4) || !ReadLe(f.get(), linesPerPart, 2) || !ReadLe(f.get(), count, 4))
    return false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  while (true) {
    std::uint32_t first, end;
    if (!ReadLe(f.get(), first, 4)) return false;
    if (first == 0xFFFFFFFFu) break;
    if (!ReadLe(f.get(), end, 4)) return false;
    if (first >= end || (!ranges.empty() && first < ranges.back().second) || end > 131072u) return false;
    ranges.emplace_back(first, end);
  }
  std::uint32_t size;
  if (!ReadLe(f.get(), size, 4)) return false;
  const long total = static_cast<long>((static_cast<std::int64_t>(size) + kDataBytes - 1) / kDataBytes);
  if (linesPerPart < 1 || linesPerPart > kMaxLinesPerPart) return false;
  const long parts = (total + static_cast<long>(linesPerPart) - 1) / static_cast<long>(linesPerPart);
  if (!pending.geometry.Set(size, static_cast<int>(linesPerPart), static_cast<int>(std::max<long>(parts, 1))))
    return false;
  pending.timestamp = timestamp;
  pending.missing.assign(static_cast<std::size_t>(pending.geometry.totalLines), 0);
  std::uint32_t sum = 0;
  for (auto [first, end] : ranges) {
    if (end > static_cast<std::uint32_t>(pending.geometry.totalLines)) return false;
    for (std::uint32_t i = first; i < end; ++i) pending.missing[i] = 1;
    sum += end - first;
  }
  return sum == count;
}

// What a call cut short left in the current folder for this base: a
// metafile without its index or an index without its metafile (the one
// is written right after the other), and work files. None of it is a
// waiting decode; each is removed with a line in the report.
void Engine::ClearLeftovers(const std::string& base) {
  const auto meta = os::FindFile("", base + ".7mf");
  const auto index = os::FindFile("", base + ".7ix");
  std::vector<std::string> stale;
  if (meta && !index) stale.push_back(*meta);
  if (index && !meta) stale.push_back(*index);
  for (const char* ext : {".7mf", ".7ix", ".err"})
    if (auto work = os::FindFile("", "~$" + base + ext)) stale.push_back(*work);
  for (const std::string& path : stale) {
    if (!os::Remove(path)) continue;
    report_.Line(Fmt("'%s' was left by a call that was cut short; removed.", path.c_str()));
  }
}

// Reads the index of a waiting decode and checks that the metafile fits it.
bool Engine::LoadPending(const std::string& indexPath, const std::string& metaPath, Pending& pending) {
  if (ReadIndex(indexPath, pending) && os::FileSize(metaPath).value_or(-1) == pending.geometry.size) return true;
  report_.Alert(Fmt("The index '%s' or its metafile is not valid. Stopped.", indexPath.c_str()));
  return false;
}

// Writes the index and the error report of a waiting decode. Each either
// lands whole or leaves the one before in place; on a failure the caller
// deletes nothing it was given.
bool Engine::SavePending(const Pending& pending, const std::string& base) {
  const char* failed = nullptr;
  if (!WriteIndex(OutputPath("", base + ".7ix"), pending))
    failed = "The index '%s.7ix' cannot be written. Stopped.";
  else if (!WriteErrorReport(OutputPath("", base + ".err"), pending, options_.LineEnd()))
    failed = "The error report '%s.err' cannot be written. Stopped.";
  if (!failed) return true;
  report_.Alert(Fmt(failed, base.c_str()));
  report_.Line("Nothing was deleted.");
  return false;
}

// Closes the metafile after lines were filled in. Lines are marked as
// present as they are written; if a write failed, that state is dropped
// by the caller and the index keeps listing them as missing.
bool Engine::CloseMetafile(FilePtr& meta, bool written, const std::string& metaPath) {
  // On the disk before the index says the lines are there.
  if (CloseSynced(meta, written)) return true;
  report_.Alert(Fmt("Writing the metafile '%s' failed. Stopped.", metaPath.c_str()));
  report_.Line("The index still lists the lines as missing; nothing was deleted.");
  return false;
}

// Writes the error report again from the index of a waiting decode.
int Engine::RebuildReport(const std::string& indexArg) {
  const std::string name = os::NameOf(indexArg);
  const std::string base = name.substr(0, name.rfind('.'));
  auto path = os::FindFile(os::FolderOf(indexArg), name);
  Pending pending;
  if (!path) {
    report_.Alert(Fmt("'%s' cannot be opened. Stopped.", indexArg.c_str()));
    return kNotFound;
  }
  if (!ReadIndex(*path, pending)) {
    report_.Alert(Fmt("'%s' is not a valid index. Stopped.", indexArg.c_str()));
    return kBadReport;
  }
  if (!WriteErrorReport(OutputPath("", base + ".err"), pending, options_.LineEnd())) {
    report_.Alert("The error report cannot be written. Stopped.");
    return kWriteError;
  }
  report_.Line(Fmt("Wrote the error report '%s.err' again.", base.c_str()));
  return kOk;
}

}  // namespace sevenplus
