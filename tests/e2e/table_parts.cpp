/*
 * Holds the pieces the crash tables share. It runs the built program with a pinned clock, with or
 * without strace. It parses a trace into numbered calls and keeps those that may change the
 * station as kill points. It snapshots a station's files and compares a killed station's snapshot
 * with the one after an uninterrupted run. MakeReference makes that reference once; Judge then
 * snapshots each killed station and passes both snapshots to Compare, together with the counts the
 * host read. Compare sorts every difference into truncated, duplicated, missing, blocked or other.
 */
#include "tests/e2e/table_parts.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/e2e/program_runner.h"
#include "tests/support/sample_station.h"

namespace fs = std::filesystem;

using sample_station::ReadNative;

namespace fault_table {

// The moment the pinned clock shows in every run, so that files named or stamped from the time
// match the reference.
const char kClock[] = "1998-03-05 14:07:00";


// The system calls that can change a file, as strace names them on Linux.
const std::vector<std::string> kChanging = {"openat",   "open",   "creat",  "write",   "pwrite64", "writev",
                                 "rename",   "renameat", "renameat2", "link", "linkat", "unlink",
                                 "unlinkat", "mkdir",  "mkdirat", "rmdir",  "truncate", "ftruncate",
                                 "utimensat", "utimes"};

// The environment a run gets, as strace's -E words or env's words: the
// clock stands still (support/pinned_clock.c), so that every run names its
// files alike however long it takes.
std::vector<std::string> RunEnvironment(const std::string& root) {
  // KESTRUM_DRIVES points drive C at root; the preload library and the two clock variables hold
  // the time at kClock.
  return {"KESTRUM_DRIVES=C=" + root, std::string("LD_PRELOAD=") + PINNED_CLOCK_LIBRARY,
          std::string("KESTRUM_PINNED_CLOCK=") + kClock, "KESTRUM_PINNED_CLOCK_STANDS=1"};
}

// -f follows child processes so ParseTrace can flag them, and -o sends the trace to output. The
// caller's options come before the -E words that give the traced program its environment.
std::vector<std::string> StraceWords(const std::string& root, const std::string& output,
                                     const std::vector<std::string>& options) {
  std::vector<std::string> words = {"strace", "-f", "-q", "-o", output};
  words.insert(words.end(), options.begin(), options.end());
  for (const std::string& variable : RunEnvironment(root)) {
    words.push_back("-E");
    words.push_back(variable);
  }
  return words;
}

// The text of the first string argument of a traced call ("" when none).
std::string FirstString(const std::string& line) {
  // An escaped character is kept as the character after the backslash, so a\"b gives a"b and \n
  // gives n. The first unescaped quote ends the text.
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return std::string();
  std::string text;
  for (std::size_t i = open + 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      text += line[++i];
    } else if (line[i] == '"') {
      break;
    } else {
      text += line[i];
    }
  }
  return text;
}

// The path strace -y shows for the first argument, a descriptor ("" when none).
std::string FirstDescriptorPath(const std::string& line) {
  // From "write(3</st/KESTRUM/x>, ..." this gives "/st/KESTRUM/x"; with no "<...>" after the "(",
  // it gives "".
  const std::size_t open = line.find('(');
  const std::size_t lt = line.find('<', open);
  const std::size_t gt = line.find('>', lt);
  if (open == std::string::npos || lt == std::string::npos || gt == std::string::npos) return std::string();
  return line.substr(lt + 1, gt - lt - 1);
}


// True when the traced call may change a file of the station: a path below
// it or a relative one (the programs only change into the station's
// folders). Opening the lock file changes nothing on a station that has run
// before.
bool ChangesStation(const std::string& call, const std::string& line, const std::string& root) {
  // A relative path counts as the station's; an empty path (no argument found) does not.
  const auto inStation = [&](const std::string& path) {
    if (path.empty()) return false;
    if (path[0] != '/') return true;
    return path.rfind(root + "/", 0) == 0;
  };
  if (call == "write" || call == "pwrite64" || call == "writev" || call == "ftruncate")
    return inStation(FirstDescriptorPath(line));
  const std::string path = FirstString(line);
  // An open only counts when it asks to write, create or truncate; a read-only open changes
  // nothing.
  if (call == "openat" || call == "open") {
    const bool writes = line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
                        line.find("O_CREAT") != std::string::npos || line.find("O_TRUNC") != std::string::npos;
    // 11 is the length of "servers.lck".
    const bool lock = path.size() >= 11 && path.compare(path.size() - 11, 11, "servers.lck") == 0;
    return writes && !lock && inStation(path);
  }
  return inStation(path);
}



// Keys are paths relative to root. Only regular files are taken, so empty folders do not show;
// paths starting ".stderr" are left out.
Snapshot TakeSnapshot(const std::string& root) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), root).string();
    if (relative.rfind(".stderr", 0) == 0) continue;
    files[relative] = ReadNative(entry.path().string());
  }
  return files;
}


// What the host reads from the run report: two numbers, or none.
Counts ReadReport(const std::string& path) {
  Counts counts;
  std::istringstream in(ReadNative(path));
  // Unless both numbers are read, a default Counts comes back: "1\n1\n" gives 1 and 1, while "1\n"
  // or a missing file gives neither.
  if (!(in >> counts.notes >> counts.ids)) return Counts{};
  return counts;
}

// The id the host hands over after `used` ids: KR and four digits.
std::string AdvanceId(const std::string& id, int used) {
  // The number after "KR" is stepped once per id and wraps from 9999 to 1: KR9998 with 3 used
  // gives KR0002.
  int number = std::atoi(id.c_str() + 2);
  for (int i = 0; i < used; ++i) number = number == 9999 ? 1 : number + 1;
  char text[16];
  std::snprintf(text, sizeof text, "KR%04d", number);
  return text;
}

// Each line keeps its '\n': "a\nb" gives "a\n" and "b", and "" gives none. A line without an end
// can only be the last one, which CompareLog treats as cut short.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));  // without its line end: cut short
      break;
    }
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

// A short piece of a text for a report line, line ends shown as "|".
std::string Shown(const std::string& text) {
  // Carriage returns are dropped and newlines shown as "|", within the first 60 characters.
  std::string shown;
  for (char c : text.substr(0, 60))
    if (c != '\r') shown += c == '\n' ? '|' : c;
  return shown;
}

// Strict: a text equal to whole is not a prefix, and "" is a prefix of any non-empty text.
bool IsPrefix(const std::string& part, const std::string& whole) {
  return part.size() < whole.size() && whole.compare(0, part.size(), part) == 0;
}


// "KESTRUM/mail/send/x.srv" gives "KESTRUM/mail/send"; a name with no slash gives "".
std::string Folder(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// Messages are compared as the contents of each mail folder, whatever
// their names; the names are compared once the contents agree.
void CompareMailFolder(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& ref,
                       const std::vector<std::pair<std::string, std::string>>& got, Damage& damage) {
  // Each file of got uses up one reference message with the same contents. For ref {A, B} and got
  // {A, A}, the second A is extra and, equal to a reference message, counts as duplicated; B is
  // left over and counts as missing.
  std::multiset<std::string> left;
  for (const auto& file : ref) left.insert(file.second);
  std::vector<std::string> extra;
  for (const auto& file : got) {
    auto match = left.find(file.second);
    if (match != left.end()) {
      left.erase(match);
    } else {
      extra.push_back(file.first);
    }
  }
  for (const std::string& name : extra) {
    std::string content;
    for (const auto& file : got)
      if (file.first == name) content = file.second;
    bool truncated = false, duplicate = false;
    for (const auto& file : ref) {
      truncated = truncated || IsPrefix(content, file.second);
      duplicate = duplicate || content == file.second;
    }
    // A strict prefix of a reference message is cut short before an exact copy is checked.
    if (truncated) {
      damage.truncated.push_back(folder + "/" + name + " is cut short");
    } else if (duplicate) {
      damage.duplicated.push_back(folder + "/" + name + " is there twice");
    } else {
      damage.other.push_back(folder + "/" + name + " is not one of the messages one run writes");
    }
  }
  for (const std::string& content : left)
    damage.missing.push_back(folder + ": a message is missing: " + Shown(content));
  // Names are only compared when every message was matched, so a renamed message does not add a
  // second damage item.
  if (extra.empty() && left.empty()) {
    std::set<std::string> refNames, gotNames;
    for (const auto& file : ref) refNames.insert(file.first);
    for (const auto& file : got) gotNames.insert(file.first);
    if (refNames != gotNames) damage.other.push_back(folder + ": the messages have other names");
  }
}

void CompareLog(const std::string& path, const std::string& ref, const std::string& got, Damage& damage) {
  // Log lines are matched as a multiset, so order does not matter. An unmatched line without its
  // '\n' is cut short, one that also occurs in the reference is there once too often, and any
  // other line is one a single run does not write.
  std::multiset<std::string> left;
  for (const std::string& line : Lines(ref)) left.insert(line);
  for (const std::string& line : Lines(got)) {
    auto match = left.find(line);
    if (match != left.end()) {
      left.erase(match);
    } else if (line.empty() || line.back() != '\n') {
      damage.truncated.push_back(path + ": a line is cut short");
    } else if (Lines(ref).end() != std::find(Lines(ref).begin(), Lines(ref).end(), line)) {
      damage.duplicated.push_back(path + ": a line is there twice: " + Shown(line));
    } else {
      damage.other.push_back(path + ": a line one run doesn't write: " + Shown(line));
    }
  }
  // Reference lines no got line used up are missing.
  for (const std::string& line : left) damage.missing.push_back(path + ": a line is missing: " + Shown(line));
}

// The quota record's parts (sent today + waiting), from send.bin's bytes.
long QuotaParts(const std::string& bytes) {
  // Fewer than 14 bytes gives -1, which Compare takes as no quota record. Otherwise the signed
  // little-endian 32-bit values at bytes 6 and 10 are summed: 02 00 00 00 and 01 00 00 00 give 3.
  if (bytes.size() < 14) return -1;
  auto int32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return static_cast<long>(static_cast<std::int32_t>(v));
  };
  return int32(6) + int32(10);
}

// A leftover that stays where readers or the engine look.
bool InPlaceOfWork(const std::string& relative) {
  // name is the part after the last '/', or the whole path when it has none.
  const std::string name = relative.substr(relative.rfind('/') + 1);
  return relative.rfind("KESTRUM/7extract/", 0) == 0 || relative.rfind("FILES/", 0) == 0 ||
         relative.rfind("KESTRUM/servers/work/", 0) == 0 || relative.find("kesp_7ps") != std::string::npos ||
         name.rfind("~$", 0) == 0;
}

// The message file itself is left out of the mail folders and judged only by whether it is still
// there. Mail is compared by folder contents, the logs by lines, and send.bin by its part count.
// Every other file is compared byte for byte. Files only in got are classed by where they lie, and
// the host's counts are checked last.
Damage Compare(const Snapshot& ref, const Snapshot& got, const std::string& messageRelative, Counts refCounts,
               Counts gotCounts) {
  Damage damage;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> refMail, gotMail;
  std::set<std::string> mailFolders;
  auto isMail = [&](const std::string& relative) {
    return relative.rfind("KESTRUM/mail/", 0) == 0 && relative != messageRelative;
  };
  // Both snapshots feed mailFolders, so a folder present on only one side is still compared
  // against an empty list.
  for (const auto& [path, content] : ref)
    if (isMail(path)) {
      refMail[Folder(path)].push_back({path.substr(path.rfind('/') + 1), content});
      mailFolders.insert(Folder(path));
    }
  for (const auto& [path, content] : got)
    if (isMail(path)) {
      gotMail[Folder(path)].push_back({path.substr(path.rfind('/') + 1), content});
      mailFolders.insert(Folder(path));
    }
  for (const std::string& folder : mailFolders) CompareMailFolder(folder, refMail[folder], gotMail[folder], damage);

  // In the reference the message is normally gone after handling; if it is kept there, it must be
  // kept in got too.
  const bool refKept = ref.count(messageRelative) != 0, gotKept = got.count(messageRelative) != 0;
  if (gotKept && !refKept) damage.missing.push_back("the message was not handled to its end: it is still there");
  if (!gotKept && refKept) damage.missing.push_back("the message is gone");

  const std::set<std::string> logs = {"KESTRUM/7pluslog.txt", "KESTRUM/request.log"};
  // A finished mark says what it says by its name: its bytes are not compared.
  const auto isMark = [](const std::string& path) {
    return path.rfind("KESTRUM/servers/work/", 0) == 0 && path.size() > 4 && path.compare(path.size() - 4, 4, ".fin") == 0;
  };
  // A .fin mark present in both is skipped; if only the reference has it, it is reported missing
  // like any file.
  for (const auto& [path, content] : ref) {
    if (isMail(path) || path == messageRelative || (isMark(path) && got.count(path))) continue;
    auto found = got.find(path);
    const std::string have = found == got.end() ? std::string() : found->second;
    if (logs.count(path)) {
      CompareLog(path, content, have, damage);
    } else if (found == got.end()) {
      damage.missing.push_back(path + " is missing");
    } else if (have != content) {
      // Equal part counts with different bytes go to other. E.g. 3 parts in the reference and 5 in
      // got gives "counts 2 parts more", which is duplicated.
      if (path.size() > 8 && path.compare(path.size() - 8, 8, "send.bin") == 0 && QuotaParts(have) >= 0) {
        const long diff = QuotaParts(have) - QuotaParts(content);
        (diff > 0 ? damage.duplicated : diff < 0 ? damage.missing : damage.other)
            .push_back("send.bin counts " + std::to_string(diff) + " parts more than one run");
      } else if (IsPrefix(have, content)) {
        damage.truncated.push_back(path + " is cut short");
      } else {
        damage.other.push_back(path + " differs");
      }
    }
  }
  // Files only in got: a log compared against an empty reference gives one item per line. A
  // leftover where readers or the engine look is blocked, and a non-empty file equal to some
  // reference file is a second copy.
  for (const auto& [path, content] : got) {
    if (isMail(path) || path == messageRelative || ref.count(path)) continue;
    if (logs.count(path)) {
      CompareLog(path, std::string(), content, damage);
      continue;
    }
    bool copy = false;
    for (const auto& file : ref) copy = copy || (file.second == content && !content.empty());
    if (InPlaceOfWork(path)) {
      damage.blocked.push_back(path + " is left over");
    } else if (copy) {
      damage.duplicated.push_back(path + " is a second copy");
    } else {
      damage.other.push_back(path + " is there");
    }
  }
  // More notes or ids than the reference is duplicated, fewer is missing; equal adds nothing.
  const auto count = [&](int counted, int want, const char* what) {
    const std::string text = "the host counted " + std::to_string(counted) + " " + what + " for " + std::to_string(want);
    if (counted > want) damage.duplicated.push_back(text);
    if (counted < want) damage.missing.push_back(text);
  };
  count(gotCounts.notes, refCounts.notes, "notes");
  count(gotCounts.ids, refCounts.ids, "ids");
  return damage;
}

std::string MessageRelative(const CrashScenario& scenario) {
  // "C:\KESTRUM\mail\receive\N0CALL\msg.txt" gives "KESTRUM/mail/receive/N0CALL/msg.txt".
  std::string relative = scenario.message.substr(3);  // after "C:\"
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return relative;
}


// With -f, every line begins with a process id padded by blanks. Lines starting " |" are data
// dumps attached to the call before them, and " *" lines are skipped. Lines that resume a call or
// report an exit or signal are also skipped. Calls of any process other than the first are dropped
// and set problem. nth numbers calls of the same name from 1, the number KillAt hands strace as
// when=.
std::vector<TracedCall> ParseTrace(const std::string& trace, std::string& problem) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> counts;
  std::string firstPid;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // The data of a write (" | 00000  68 65 ...") and writev's buffer lines.
    if (line.rfind(" |", 0) == 0 || line.rfind(" *", 0) == 0) {
      if (!calls.empty() && line.rfind(" |", 0) == 0) calls.back().dump.push_back(line);
      continue;
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string pid = line.substr(0, blank);
    // strace pads the process id to five places.
    std::string rest = line.substr(std::min(line.find_first_not_of(' ', blank), line.size()));
    if (rest.rfind("<...", 0) == 0 || rest.rfind("+++", 0) == 0 || rest.rfind("---", 0) == 0) continue;
    if (firstPid.empty()) firstPid = pid;
    if (pid != firstPid) {
      problem = "the run started another process; its calls would be counted apart";
      continue;
    }
    const std::size_t paren = rest.find('(');
    if (paren == std::string::npos) continue;
    const std::string call = rest.substr(0, paren);
    calls.push_back({call, ++counts[call], rest, {}});
  }
  return calls;
}

// Only calls that may change the station become points, each with its text shortened by Readable.
std::vector<KillPoint> FindKillPoints(const std::string& trace, const std::string& root, std::string& problem) {
  std::vector<KillPoint> points;
  for (const TracedCall& call : ParseTrace(trace, problem))
    if (ChangesStation(call.call, call.line, root)) points.push_back({call.call, call.nth, Readable(call.line, root, 140)});
  // Killed before its first change, a run has done nothing at all: not even
  // removed the earlier run's report, which the host then reads, whatever
  // the program does. That kill point is no row of the table.
  if (!points.empty()) points.erase(points.begin());
  return points;
}

// Root plus "/" is removed first, then any bare root becomes ".": with root /t/s, "/t/s/KESTRUM/x"
// reads "KESTRUM/x" and "/t/s" reads ".". The result is cut to most characters.
std::string Readable(const std::string& line, const std::string& root, std::size_t most) {
  std::string text = line;
  for (std::size_t at = text.find(root + "/"); at != std::string::npos; at = text.find(root + "/", at))
    text.erase(at, root.size() + 1);
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) text.replace(at, root.size(), ".");
  return text.substr(0, most);
}

bool Damage::Clean() const {
  return truncated.empty() && duplicated.empty() && missing.empty() && blocked.empty() && other.empty();
}

// One line per item, indented four spaces and led by its kind, in the order truncated, duplicated,
// missing, blocked, other.
std::string Damage::Text() const {
  std::string text;
  const std::pair<const char*, const std::vector<std::string>*> kinds[] = {
      {"truncated", &truncated}, {"duplicated", &duplicated}, {"missing", &missing},
      {"blocked", &blocked},     {"other", &other}};
  for (const auto& [kind, items] : kinds)
    for (const std::string& item : *items) text += "\n    " + std::string(kind) + ": " + item;
  return text;
}

// After the copy, each regular file gets its source's modification time, so the copy's files carry
// the same times as the source; folders are not given theirs.
void CopyFolder(const std::string& from, const TempTree& tree) {
  fs::copy(from, tree.Root(), fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(from))
    if (entry.is_regular_file())
      fs::last_write_time(fs::path(tree.Root()) / fs::relative(entry.path(), from), entry.last_write_time());
}

void CopyStation(const CrashScenario& scenario, const TempTree& tree) { CopyFolder(scenario.station, tree); }

// Runs program, message and id under env with the run environment, for at most 120 seconds. An
// empty result means the run ended with exit code 0.
std::string RunUntraced(const CrashScenario& scenario, const std::string& root, const std::string& id) {
  std::vector<std::string> words = {"env"};
  for (const std::string& variable : RunEnvironment(root)) words.push_back(variable);
  words.insert(words.end(), {scenario.program, scenario.message, id});
  const ProgramRun run = RunCommand(words, root, 120);
  if (run.timedOut) return "the run did not end";
  if (run.exitCode != 0) return "the run ended with " + std::to_string(run.exitCode) + ": " + run.standardError;
  return std::string();
}

// ended is false on a timeout or exit code 127. The trace file is read and then removed either
// way.
std::string RunStraced(const CrashScenario& scenario, const std::string& root, const std::string& id,
                       const std::vector<std::string>& options, bool* ended, int timeoutSeconds) {
  // The trace is kept beside the station, not in it.
  const std::string output = root + ".strace";
  std::vector<std::string> words = StraceWords(root, output, options);
  words.insert(words.end(), {scenario.program, scenario.message, id});
  const ProgramRun run = RunCommand(words, root, timeoutSeconds);
  if (ended) *ended = !run.timedOut && run.exitCode != 127;
  std::string trace = ReadNative(output);
  fs::remove(output);
  return trace;
}

// The report is dropped from the snapshot: its counts are kept apart in reference.counts and
// compared through the host's counts instead.
Reference MakeReference(const CrashScenario& scenario) {
  Reference reference;
  TempTree tree;
  CopyStation(scenario, tree);
  reference.problem = RunUntraced(scenario, tree.Root(), scenario.firstId);
  reference.counts = ReadReport(tree.Path(scenario.report));
  reference.files = TakeSnapshot(tree.Root());
  reference.files.erase(scenario.report);
  return reference;
}

// Drops the report like MakeReference, so both snapshots hold the same kinds of files.
Damage Judge(const CrashScenario& scenario, const Reference& reference, const std::string& root, Counts counted) {
  Snapshot files = TakeSnapshot(root);
  files.erase(scenario.report);
  return Compare(reference.files, files, MessageRelative(scenario), reference.counts, counted);
}

// A shared atomic counter hands out each index from 0 to count - 1 once. At least one thread runs
// even when workers is below 1, and the call returns only after all threads join.
void InParallel(std::size_t count, int workers, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto loop = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(1, workers); ++i) threads.emplace_back(loop);
  for (std::thread& thread : threads) thread.join();
}

// Never fewer than 2 workers; hardware_concurrency may report 0, and that also gives 2.
int Workers() { return static_cast<int>(std::max(2u, std::thread::hardware_concurrency())); }

}  // namespace fault_table
