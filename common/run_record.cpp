#include "common/run_record.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "common/failure.h"
#include "common/work_names.h"
#include "platform/ascii.h"

namespace {

const char kRecordExtension[] = ".job";
const char kMarkExtension[] = ".fin";
// Finished marks kept: they guard the moment between a run's end and its
// program's exit, which the host's next run of the message follows at once.
constexpr std::size_t kMarksKept = 16;

std::uint64_t Fnv(std::uint64_t hash, const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

std::string Hex(std::uint64_t value, int digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// Fields are kept one line each, tab-separated: tabs, line ends and the
// escape itself are escaped.
std::string Escape(const std::string& field) {
  std::string out;
  for (char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char c = field[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// "<step>\t<S|I|D>\t<field>...\t#<check>\n" (an I or D line's first field
// is the step's kind): the check is a hash of what comes before it, so
// that a line a power cut cut short is known.
std::string Line(int step, char kind, const std::vector<std::string>& fields) {
  std::string text = std::to_string(step) + "\t" + kind;
  for (const std::string& field : fields) text += "\t" + Escape(field);
  return text + "\t#" + Hex(Fnv(kFnvStart, text.data(), text.size()) & 0xFFFFFFFFu, 8) + "\n";
}

struct ParsedLine {
  int step = 0;
  char kind = 0;
  std::vector<std::string> fields;
};

bool Parse(const std::string& line, ParsedLine& parsed) {
  const std::size_t check = line.rfind("\t#");
  if (check == std::string::npos) return false;
  const std::string text = line.substr(0, check);
  if (line.substr(check + 2) != Hex(Fnv(kFnvStart, text.data(), text.size()) & 0xFFFFFFFFu, 8)) return false;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', start);
    parts.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (parts.size() < 2 || parts[1].size() != 1) return false;
  parsed.step = std::atoi(parts[0].c_str());
  parsed.kind = parts[1][0];
  for (std::size_t i = 2; i < parts.size(); ++i) parsed.fields.push_back(Unescape(parts[i]));
  return true;
}

// A record holds a line a step; no run takes steps enough to fill this.
constexpr std::size_t kMostRecordBytes = 16 << 20;

// The whole lines of a record; reading stops at the first one that is not
// (or at kMostRecordBytes).
std::vector<ParsedLine> ReadRecord(Platform& platform, const std::string& path) {
  std::vector<ParsedLine> lines;
  std::unique_ptr<File> file = platform.Open(path, FileMode::Read);
  if (!file) return lines;
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while (text.size() < kMostRecordBytes && file->Read(block, sizeof block, got) && got > 0) text.append(block, got);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    ParsedLine parsed;
    if (end == std::string::npos || !Parse(text.substr(start, end - start), parsed)) break;
    lines.push_back(std::move(parsed));
    start = end + 1;
  }
  return lines;
}

std::string Prefix(const std::string& name) { return name.substr(0, name.find('.')); }

bool HasExtension(const FolderEntry& file, const char* extension) {
  const std::string& name = file.name;
  return !file.isFolder && name.size() > 4 && EqualsIgnoringCase(name.substr(name.size() - 4), extension);
}

bool IsRecordFile(const FolderEntry& file) { return !file.isFolder && IsRecordName(file.name); }
bool IsMarkFile(const FolderEntry& file) { return HasExtension(file, kMarkExtension) && IsWorkFileName(file.name); }

bool Newer(const LocalTime& a, const LocalTime& b) {
  const int left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
  const int right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
  return std::lexicographical_compare(std::begin(right), std::end(right), std::begin(left), std::end(left));
}

// The finished marks of the work folder, newest first.
std::vector<FolderEntry> MarksNewestFirst(const std::vector<FolderEntry>& files) {
  std::vector<FolderEntry> marks;
  for (const FolderEntry& file : files)
    if (IsMarkFile(file)) marks.push_back(file);
  std::stable_sort(marks.begin(), marks.end(),
                   [](const FolderEntry& a, const FolderEntry& b) { return Newer(a.modified, b.modified); });
  return marks;
}

// A record's start line: the program, the message's path and identity, the run's own facts.
bool HasStart(const std::vector<ParsedLine>& lines) {
  return !lines.empty() && lines[0].kind == 'S' && lines[0].fields.size() >= 3;
}

// The message the record was begun for is still there, as it was.
bool MessageStillThere(Platform& platform, const std::vector<ParsedLine>& lines) {
  return HasStart(lines) && MessageIdentity(platform, lines[0].fields[1]) == lines[0].fields[2];
}

RecordEntry EntryOf(const ParsedLine& line) {
  RecordEntry entry;
  entry.done = line.kind == 'D';
  if (!line.fields.empty()) {
    entry.kind = line.fields[0];
    entry.fields.assign(line.fields.begin() + 1, line.fields.end());
  }
  return entry;
}

}  // namespace

const std::string& RecordEntry::Field(std::size_t i) const {
  static const std::string kNone;
  return i < fields.size() ? fields[i] : kNone;
}

std::optional<std::string> MessageIdentity(Platform& platform, const std::string& messagePath) {
  std::unique_ptr<File> file = platform.Open(messagePath, FileMode::Read);
  if (!file) return std::nullopt;
  const std::string path = UpperAscii(platform.AbsolutePath(messagePath));
  std::uint64_t hash = Fnv(kFnvStart, path.data(), path.size() + 1);
  char block[16384];
  std::size_t got = 0;
  for (;;) {
    if (!file->Read(block, sizeof block, got)) return std::nullopt;
    if (got == 0) break;
    hash = Fnv(hash, block, got);
  }
  return Hex(hash, 16);
}

RunRecord::~RunRecord() = default;

void RunRecord::UseFolder(Platform& platform, const std::string& workFolder) {
  platform_ = &platform;
  folder_ = workFolder;
  name_ = "single";
}

std::string RunRecord::RecordPath() const { return folder_ + "\\" + name_ + kRecordExtension; }

bool RunRecord::Resume(Platform& platform, const std::string& workFolder, const std::string& program,
                       const std::string& messagePath) {
  platform_ = &platform;
  folder_ = workFolder;
  const std::optional<std::string> identity =
      identity_.empty() ? MessageIdentity(platform, messagePath) : std::optional<std::string>(identity_);
  if (!identity) return false;
  identity_ = *identity;
  name_ = LowerAscii(program) + "-" + *identity;
  const std::vector<ParsedLine> lines = ReadRecord(platform, RecordPath());
  if (!HasStart(lines) || lines[0].fields[2] != *identity) return false;
  start_.assign(lines[0].fields.begin() + 3, lines[0].fields.end());
  startLine_ = Line(0, 'S', lines[0].fields);
  messagePath_ = messagePath;
  std::string whole;
  for (const ParsedLine& line : lines) {
    whole += Line(line.step, line.kind, line.fields);
    if (line.kind == 'I' || line.kind == 'D') entries_.push_back({line.step, EntryOf(line)});
  }
  // What a power cut left after the last whole line goes, so that new
  // lines follow whole ones.
  std::unique_ptr<File> old = platform.Open(RecordPath(), FileMode::Read);
  const bool tail = !old || old->Size() != static_cast<std::int64_t>(whole.size());
  old.reset();
  if (tail) {
    const std::string work = folder_ + "\\" + name_ + ".rewrite";
    std::unique_ptr<File> out = platform.Open(work, FileMode::Write);
    if (!out || !out->Write(whole.data(), whole.size()) || !out->Sync() || !out->Close() ||
        !platform.Rename(work, RecordPath()))
      return false;
  }
  file_ = platform.Open(RecordPath(), FileMode::Append);
  resumed_ = file_ != nullptr;
  return resumed_;
}

bool RunRecord::Begin(Platform& platform, const std::string& workFolder, const std::string& program,
                      const std::string& messagePath, const std::vector<std::string>& start) {
  platform_ = &platform;
  folder_ = workFolder;
  resumed_ = false;
  entries_.clear();
  // Known when Resume looked for a record of this message a moment ago.
  const std::optional<std::string> identity =
      identity_.empty() ? MessageIdentity(platform, messagePath) : std::optional<std::string>(identity_);
  if (!identity) return false;
  name_ = LowerAscii(program) + "-" + *identity;
  start_ = start;
  std::vector<std::string> fields = {program, platform.AbsolutePath(messagePath), *identity};
  fields.insert(fields.end(), start.begin(), start.end());
  const std::string first = Line(0, 'S', fields);
  startLine_ = first;
  messagePath_ = messagePath;
  // Not put on the disk on its own: the first step that needs it there
  // puts it there with its own line.
  file_ = platform.Open(RecordPath(), FileMode::Write);
  if (!file_ || !file_->Write(first.data(), first.size())) {
    file_.reset();
    DeleteBestEffort(platform, RecordPath());
    return false;
  }
  return true;
}

const RecordEntry* RunRecord::Find(int step, const std::string& kind) {
  if (diverged_) return nullptr;
  const RecordEntry* found = nullptr;
  for (const auto& [number, entry] : entries_)
    if (number == step) found = &entry;
  if (found && found->kind != kind) {
    diverged_ = true;
    return nullptr;
  }
  return found;
}

bool RunRecord::Note(int step, bool done, const std::string& kind, const std::vector<std::string>& fields,
                     bool sync) {
  if (!file_) return true;
  RecordEntry entry{done, kind, fields};
  std::vector<std::string> line = {kind};
  line.insert(line.end(), fields.begin(), fields.end());
  // A step taken again after the run went another way than recorded: its
  // new word replaces the old one.
  entries_.push_back({step, std::move(entry)});
  const std::string text = Line(step, done ? 'D' : 'I', line);
  if (file_->Write(text.data(), text.size()) && (!sync || file_->Sync())) return true;
  unfinished_ = true;
  return false;
}

bool RunRecord::Sync() {
  if (!file_ || file_->Sync()) return true;
  unfinished_ = true;
  return false;
}

namespace {
const char kReported[] = "reported";
}

namespace {
const char kAtEnd[] = "end";
}

std::pair<int, int> RunRecord::Reported() const {
  std::pair<int, int> counted{0, 0};
  for (const auto& [number, entry] : entries_)
    if (number == 0 && entry.kind == kReported)
      counted = {std::atoi(entry.Field(0).c_str()), std::atoi(entry.Field(1).c_str())};
  return counted;
}

bool RunRecord::ReportedAtEnd() const {
  bool atEnd = false;
  for (const auto& [number, entry] : entries_)
    if (number == 0 && entry.kind == kReported) atEnd = entry.Field(2) == kAtEnd;
  return atEnd;
}

bool RunRecord::NoteReported(int notes, int ids, bool atEnd) {
  std::vector<std::string> fields = {std::to_string(notes), std::to_string(ids)};
  if (atEnd) fields.push_back(kAtEnd);
  return Note(0, true, kReported, fields, true);
}

std::string RunRecord::WorkPath(int step) const {
  return folder_.empty() ? std::string() : folder_ + "\\" + name_ + ".s" + std::to_string(step);
}

std::string RunRecord::WorkPathFor(const std::string& target) const {
  if (folder_.empty()) return std::string();
  const std::size_t separator = target.find_last_of("\\/");
  return folder_ + "\\~$" + (separator == std::string::npos ? target : target.substr(separator + 1));
}

bool RunRecord::Finish() {
  if (!platform_ || !file_) return true;
  file_.reset();  // closed: what it holds no longer matters
  const std::string mark = name_ + kMarkExtension;
  for (const FolderEntry& entry : platform_->ListFolder(folder_, name_ + ".*"))
    if (!entry.isFolder && entry.name != name_ + kRecordExtension && entry.name != mark)
      DeleteBestEffort(*platform_, folder_ + "\\" + entry.name);
  // A message that stays (a request's) and sent or logged something gets
  // its mark before the record goes: a run of it killed now finds one or
  // the other. Not put on the disk: after a power cut the record is back in
  // its place, and every step of it is done. A message filed away needs
  // none (a run of it finds nothing to run on), nor one that made nothing
  // (its next run may do what this one could not, and sends nothing twice).
  const bool madeSomething = std::any_of(entries_.begin(), entries_.end(), [](const auto& numbered) {
    const RecordEntry& entry = numbered.second;
    return entry.done && (entry.kind == "line" || (entry.kind == "placed" && !entry.Field(0).empty()));
  });
  // Its name says what it marks: a mark whose bytes a power cut took still
  // counts. One that can't be made keeps the record, whose steps are all
  // done: the next run of the message replays them and sends nothing twice.
  if (madeSomething && platform_->Exists(messagePath_)) {
    std::unique_ptr<File> out = platform_->Open(folder_ + "\\" + mark, FileMode::Write);
    if (!out) return false;
    if (!out->Write(startLine_.data(), startLine_.size()) || !out->Close()) {
      out.reset();
      DeleteBestEffort(*platform_, folder_ + "\\" + mark);
      return false;
    }
  }
  // Last: until the record is gone, a run killed now is finished by the next.
  return platform_->Delete(RecordPath());
}

bool RunRecord::Keep() {
  if (!file_) return true;
  const bool synced = file_->Sync();
  file_.reset();
  return synced;
}

bool RunRecord::FinishedBefore(Platform& platform, const std::string& workFolder, const std::string& program,
                               const std::string& messagePath) {
  const std::optional<std::string> identity = MessageIdentity(platform, messagePath);
  if (!identity) return false;
  identity_ = *identity;
  const std::string base = workFolder + "\\" + LowerAscii(program) + "-" + *identity;
  if (!platform.Exists(base + kMarkExtension)) return false;
  // A record the finished run had not removed yet goes now.
  if (platform.Exists(base + kRecordExtension)) DeleteBestEffort(platform, base + kRecordExtension);
  return true;
}

std::vector<std::string> RunRecord::ClearLeftovers(Platform& platform, const std::string& workFolder,
                                                   const std::function<void(const RecordEntry&)>& undo) {
  std::vector<std::string> cleared;
  const std::vector<FolderEntry> files = platform.ListFolder(workFolder, "*");
  std::set<std::string> live;
  const std::vector<FolderEntry> marks = MarksNewestFirst(files);
  for (std::size_t i = 0; i < marks.size() && i < kMarksKept; ++i) {
    // A mark a power cut emptied can't say whether its message is there: kept while it is new.
    const std::vector<ParsedLine> lines = ReadRecord(platform, workFolder + "\\" + marks[i].name);
    if (!HasStart(lines) || MessageStillThere(platform, lines)) live.insert(LowerAscii(marks[i].name));
  }
  for (const FolderEntry& file : files) {
    if (!IsRecordFile(file)) continue;
    const std::vector<ParsedLine> lines = ReadRecord(platform, workFolder + "\\" + file.name);
    if (MessageStillThere(platform, lines)) {
      live.insert(LowerAscii(Prefix(file.name)));
      continue;
    }
    if (undo)
      for (const ParsedLine& line : lines)
        if (line.kind == 'I' || line.kind == 'D') undo(EntryOf(line));
  }
  for (const FolderEntry& file : files) {
    if (file.isFolder || !IsWorkFileName(file.name) || live.count(LowerAscii(Prefix(file.name))) ||
        live.count(LowerAscii(file.name)))
      continue;
    // A mark that goes is no leftover of a run cut short: not reported.
    if (platform.Delete(workFolder + "\\" + file.name) && !IsMarkFile(file)) cleared.push_back(file.name);
  }
  return cleared;
}

RunRecord::FolderLook RunRecord::Look(Platform& platform, const std::string& workFolder) {
  FolderLook look;
  const std::vector<FolderEntry> files = platform.ListFolder(workFolder, "*");
  std::set<std::string> readable;
  for (const FolderEntry& file : files) {
    if (!IsRecordFile(file)) continue;
    const std::vector<ParsedLine> lines = ReadRecord(platform, workFolder + "\\" + file.name);
    if (!HasStart(lines)) continue;
    look.records.push_back({file, lines[0].fields[0], lines[0].fields[1], MessageStillThere(platform, lines)});
    readable.insert(LowerAscii(Prefix(file.name)));
  }
  // A record's own work files go with it: taken up with it, or cleared with it.
  for (const FolderEntry& file : files) {
    if (file.isFolder || IsMarkFile(file)) continue;
    if (!IsWorkFileName(file.name))
      ++look.foreignFiles;
    else if (!readable.count(LowerAscii(Prefix(file.name))))
      ++look.otherFiles;
  }
  return look;
}
