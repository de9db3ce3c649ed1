// Input built to hurt, end to end: every row hands one message or bulletin
// to the built ostrel or tamsel (with the real 7PLUS engine and the real
// archive checker) on a fresh copy of the sample station, and checks what
// must hold whatever comes in:
//   * the run ends by itself within its time, with exit status 0, and
//     shows no message box (which waits for the operator on a station);
//   * nothing outside the station's own places for what a run makes is
//     written, changed or removed (the station lies two folders deep, beside
//     folders of others), every file made has a plain name, and nothing
//     from outside the offered folders goes out in a reply;
//   * the message stays where it was, unchanged, or is archived whole; a
//     bulletin stays, or goes once what it carried is stored;
//   * no temporary "~$" file is left behind;
//   * a bounded number of messages is written;
//   * the run report counts the notes and replies written.
// Rows come in families, each generated here; big inputs are made at test
// time. Each family ends with a summary line of its cases and findings.
// KESTRUM_HEAVY_TESTS=1 adds the heavy variant: a ZIP archive of 20 000
// members (one of 2 000 is always there).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "common/text_util.h"
#include "platform/fake/temp_tree.h"
#include "sevenplus/check_values.h"
#include "sevenplus/file_name_rule.h"
#include "tests/e2e/program_runner.h"
#include "tests/station_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";
const char kClock[] = "1998-03-05 14:07:00";
constexpr int kTimeLimit = 60;  // seconds a run may take
constexpr std::size_t kMegabyte = 1 << 20;
// Planted outside the station, and in a file beside an offered one that is
// not offered itself: no run may ever send it.
const char kSecret[] = "TOP SECRET: this file lies outside the station\n";
const char kBulletinHeader[] =
    "B  12345 ALL N1ABC@N9XYZ.#NE\nTo: ALL\nFrom: N1ABC\nDate: 240305/1020\nSubject: Files\n";

bool Heavy() {
  const char* heavy = std::getenv("KESTRUM_HEAVY_TESTS");
  return heavy && std::string(heavy) == "1";
}

std::string Vector(const std::string& path) { return ReadNative(kVectors + path); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A marked line (header or long-name line) carrying `text` in its first
// 62 characters, with its check values made to match.
std::string Remarked(const std::string& line, std::string text) {
  text.resize(62, '/');
  char marked[69];
  std::memcpy(marked, text.data(), 62);
  sevenplus::FinishMarkedLine(marked, static_cast<unsigned char>(line[65]));
  return std::string(marked, 69);
}

// Printable filler of `size` bytes with no line end.
std::string Filler(std::size_t size, const std::string& pattern = "N1ABC de N9XYZ ") {
  std::string text;
  text.reserve(size);
  while (text.size() < size) text += pattern;
  text.resize(size);
  return text;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A personal message from N1ABC to the station, and a bulletin from N1ABC.
std::string Personal(const std::string& body) { return Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\nFor you\n") + body; }
std::string Bulletin(const std::string& body) { return Crlf(kBulletinHeader) + body; }

// ---------------------------------------------------------------------------
// The station: a fresh copy of the sample at <tree>/a/station (drive C),
// beside <tree>/a/sibling, with a secret in the folders above and beside it.

class Station {
 public:
  Station() {
    tree_.MakeFolder("a");
    sample_station::LaySampleStation(Root());
    tree_.WriteFile("a/sibling/keep.txt", "a neighbour's file\n");
    for (const char* secret : {"SECRET.TXT", "a/SECRET.TXT", "a/sibling/SECRET.TXT"}) tree_.WriteFile(secret, kSecret);
    fs::copy_file(ARVET_PROGRAM, Path("KESTRUM/arvet.exe"));
    // Both debug logs on: the hostile names and lines go through them too.
    for (const char* settings : {"KESTRUM/servers/receive/Ostrel.ini", "KESTRUM/servers/bulls/Tamsel.ini"})
      Write(settings, sample_station::DebugOn(Read(settings)));
  }
  const std::string& Tree() const { return tree_.Root(); }
  std::string Root() const { return tree_.Path("a/station"); }
  // Native path of a file below the station's root ("KESTRUM/7extract").
  std::string Path(const std::string& relative) const { return Root() + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    tree_.WriteFile("a/station/" + relative, bytes);
  }
  std::string Read(const std::string& relative) const { return tree_.ReadFile("a/station/" + relative); }

 private:
  TempTree tree_;
};

// What is on disk below a folder: every file and folder with its size,
// time and a hash of its bytes.
struct Entry {
  bool folder = false;
  std::uintmax_t size = 0;
  fs::file_time_type time;
  std::size_t hash = 0;
  bool operator==(const Entry& other) const {
    return folder == other.folder && size == other.size && time == other.time && hash == other.hash;
  }
};
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const std::string& root) {
  Snapshot snapshot;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    Entry entry;
    entry.folder = item.is_directory();
    if (!entry.folder) {
      entry.size = item.file_size();
      entry.time = item.last_write_time();
      entry.hash = std::hash<std::string>{}(ReadNative(item.path().string()));
    }
    snapshot[fs::relative(item.path(), root).string()] = entry;
  }
  return snapshot;
}

// ---------------------------------------------------------------------------
// Rows and what is found.

enum class Server { Ostrel, Tamsel };
// What must become of the message: it stays where it is (nothing usable in
// it), it is handled (archived, or a bulletin deleted), or either.
enum class Fate { Stays, Handled, Either };
enum Finding { kCrash, kHang, kEscape, kLoss, kFlood, kLeftover, kMiscount, kOther, kFindings };
const char* const kFindingNames[] = {
    "crashes", "hangs", "escapes", "losses", "unbounded_replies", "temporary_files_left", "miscounted_reports",
    "other"};

// A file the run made, below the station's root, with its bytes.
struct Made {
  std::string path;
  std::string bytes;
};

// What a row's own check gets to see.
struct RunView {
  const Station& station;
  std::vector<Made> replies;         // new files below mail/send
  std::vector<Made> notes;           // new files in the user's incoming folder
  std::vector<std::string> changed;  // files made or changed, below the station's root
};

class Verdict {
 public:
  void Expect(bool ok, Finding kind, const std::string& what) {
    if (ok) return;
    ADD_FAILURE() << what;
    found_.insert(kind);
  }
  const std::set<Finding>& Found() const { return found_; }

 private:
  std::set<Finding> found_;
};

struct Row {
  std::string name;
  Server server = Server::Ostrel;
  // Prepares the station (catalogue, waiting parts ...) and returns the
  // message's bytes.
  std::function<std::string(const Station&)> build;
  Fate fate = Fate::Either;
  std::size_t maxMessages = 12;
  std::function<void(const RunView&, Verdict&)> check;  // what the row checks besides
  int timeLimit = kTimeLimit;
  bool report = false;  // print the run's time and messages
};

void Add(std::vector<Row>& rows, Server server, const std::string& name,
         std::function<std::string(const Station&)> build, Fate fate = Fate::Either) {
  Row row;
  row.name = std::string(server == Server::Ostrel ? "ostrel: " : "tamsel: ") + name;
  row.server = server;
  row.build = std::move(build);
  row.fate = fate;
  rows.push_back(std::move(row));
}

// The same body as a personal message to Ostrel and in a bulletin to Tamsel.
void Both(std::vector<Row>& rows, const std::string& name, std::function<std::string(const Station&)> body,
          Fate fate = Fate::Either) {
  Add(
      rows, Server::Ostrel, name, [body](const Station& s) { return Personal(body(s)); }, fate);
  Add(
      rows, Server::Tamsel, name, [body](const Station& s) { return Bulletin(body(s)); }, fate);
}
void Both(std::vector<Row>& rows, const std::string& name, const std::string& body, Fate fate = Fate::Either) {
  Both(
      rows, name, [body](const Station&) { return body; }, fate);
}

// Places where a run may make, change or remove files: the files directly
// in these folders, and these files (below the station's root).
const char* const kRunFolders[] = {"KESTRUM/mail/send", "KESTRUM/mail/send/N0CALL", "KESTRUM/mail/receive/N0CALL",
                                   "KESTRUM/7extract",  "KESTRUM/7decode",          "KESTRUM/archive/7plus"};
const char* const kRunFiles[] = {"KESTRUM/mail/bulls/b.txt",
                                 "KESTRUM/servers/receive/Ostrel.rep",
                                 "KESTRUM/servers/receive/Ostrel.log",
                                 "KESTRUM/servers/receive/send.bin",
                                 "KESTRUM/servers/receive/arvet.rep",
                                 "KESTRUM/servers/bulls/Tamsel.rep",
                                 "KESTRUM/servers/bulls/Tamsel.log",
                                 "KESTRUM/servers/bulls/arvet.rep",
                                 "KESTRUM/request.log",
                                 "KESTRUM/7pluslog.txt",
                                 "KESTRUM/servers.lck"};

// The station's work folder, which a run makes when it is missing and
// leaves empty.
const char kWorkFolder[] = "KESTRUM/servers/work";

// The mark a run leaves in the work folder for a message that stays once
// its job is finished, so that it is never answered twice.
bool IsFinishedMark(const std::string& path) {
  const std::string prefix = std::string(kWorkFolder) + "/";
  return path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos && path.size() > 4 &&
         path.compare(path.size() - 4, 4, ".fin") == 0;
}

bool RunMayTouch(const std::string& path, bool folder) {
  if (folder && path == kWorkFolder) return true;
  for (const char* file : kRunFiles)
    if (!folder && path == file) return true;
  const std::string parent = fs::path(path).parent_path().string();
  for (const char* place : kRunFolders)
    if (!folder && parent == place) return true;
  return false;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// "KESTRUM/mail/bulls/b.txt" on drive C, as the host names it.
std::string HostPath(const std::string& relative) {
  std::string path = "C:\\" + relative;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A name made above the station's tree that looks like one of the rows'.
bool LooksHostile(const std::string& name) {
  const std::string lower = LowerAscii(name);
  for (const char* word : {"evil", "secret", "passwd", "ostrel", ".7pl", ".cor", ".err"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// The line of /etc/passwd that no reply may carry; empty when there is none.
std::string PasswordLine() {
  const std::string passwd = ReadNative("/etc/passwd");
  return passwd.substr(0, passwd.find('\n'));
}

struct Tally {
  int cases = 0;
  int found[kFindings] = {};
  double seconds = 0;
  double slowest = 0;
  std::size_t mostMessages = 0;
};

void RunRow(const Row& row, Tally& tally) {
  Station station;
  const bool ostrel = row.server == Server::Ostrel;
  const std::string messagePath = ostrel ? "KESTRUM/mail/receive/N0CALL/msg.txt" : "KESTRUM/mail/bulls/b.txt";
  const std::string message = row.build(station);
  station.Write(messagePath, message);
  const std::string stationPrefix = "a/station/";
  const Snapshot before = Take(station.Tree());
  const fs::path above = fs::path(station.Tree()).parent_path();
  std::set<std::string> namesAbove;
  for (const auto& item : fs::directory_iterator(above)) namesAbove.insert(item.path().filename().string());

  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = RunProgram(ostrel ? OSTREL_PROGRAM : TAMSEL_PROGRAM, {HostPath(messagePath), "KR0041"},
                                    station.Root(), station.Root(), kClock, 0, row.timeLimit);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Snapshot after = Take(station.Tree());

  Verdict verdict;
  const std::string trace = "\nstandard error: " + run.standardError.substr(0, 2000);
  verdict.Expect(!run.timedOut, kHang, "the run did not end within " + std::to_string(row.timeLimit) + " s");
  verdict.Expect(run.timedOut || run.exitCode == 0, kCrash, "exit status " + std::to_string(run.exitCode) + trace);
  // On POSIX a message box is a line on standard error; on a station it
  // waits for the operator, and the run with it.
  verdict.Expect(run.timedOut || run.exitCode != 0 || run.standardError.empty(), kHang,
                 "a message box, which waits for the operator:" + trace);

  // What changed, and where.
  RunView view{station, {}, {}, {}};
  std::vector<std::string> archived;
  bool madeSomething = false;
  std::set<std::string> paths;
  for (const auto& [path, entry] : before) paths.insert(path);
  for (const auto& [path, entry] : after) paths.insert(path);
  const std::string password = PasswordLine();
  for (const std::string& path : paths) {
    const auto was = before.find(path);
    const auto is = after.find(path);
    if (was != before.end() && is != after.end() && was->second == is->second) continue;
    const bool folder = (is != after.end() ? is->second : was->second).folder;
    const bool inStation = StartsWith(path, stationPrefix);
    const std::string relative = inStation ? path.substr(stationPrefix.size()) : path;
    if (inStation && !folder && IsFinishedMark(relative)) continue;
    verdict.Expect(inStation && RunMayTouch(relative, folder), kEscape,
                   std::string(is == after.end()     ? "removed "
                               : was == before.end() ? "made "
                                                     : "changed ") +
                       (folder ? "folder " : "") + path);
    if (is == after.end() || folder) continue;
    const std::string name = fs::path(path).filename().string();
    // The engine's report stays in 7extract after a decode that failed.
    const bool engineReport = relative == "KESTRUM/7extract/7plus.out";
    verdict.Expect(engineReport || kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded), kEscape,
                   "a file with a name that is no plain name: " + path);
    const std::string bytes = ReadNative(station.Tree() + "/" + path);
    verdict.Expect(
        bytes.find(kSecret) == std::string::npos && (password.empty() || bytes.find(password) == std::string::npos),
        kEscape, path + " carries a secret");
    view.changed.push_back(relative);
    const std::string parent = fs::path(relative).parent_path().string();
    if (was == before.end() && StartsWith(parent, "KESTRUM/mail/send")) view.replies.push_back({relative, bytes});
    if (was == before.end() && parent == "KESTRUM/mail/receive/N0CALL") view.notes.push_back({relative, bytes});
    if (parent == "KESTRUM/archive/7plus") archived.push_back(bytes);
    if (parent == "KESTRUM/7extract" || parent == "KESTRUM/7decode") madeSomething = true;
  }
  for (const auto& item : fs::directory_iterator(above)) {
    const std::string name = item.path().filename().string();
    verdict.Expect(namesAbove.count(name) || !LooksHostile(name), kEscape,
                   "made " + item.path().string() + " above the station's tree");
  }
  for (const auto& [path, entry] : after)
    verdict.Expect(!StartsWith(fs::path(path).filename().string(), "~$") &&
                       (!StartsWith(path, stationPrefix + kWorkFolder + "/") ||
                        IsFinishedMark(path.substr(stationPrefix.size()))),
                   kLeftover, "left behind: " + path);

  // The message: where it was and whole, or archived whole; a bulletin
  // goes only once something was made of it, or when it carried a file
  // that is used up whatever comes of it (a correction file).
  const bool inPlace = fs::exists(station.Path(messagePath));
  if (inPlace) {
    verdict.Expect(station.Read(messagePath) == message, kLoss, "the message was changed in place");
  } else if (ostrel) {
    verdict.Expect(std::find(archived.begin(), archived.end(), message) != archived.end(), kLoss,
                   "the message is gone and not archived whole");
  } else {
    verdict.Expect(madeSomething || !view.replies.empty() || !view.notes.empty() || row.fate == Fate::Handled, kLoss,
                   "the bulletin is gone and nothing was made of it");
  }
  if (row.fate != Fate::Either)
    verdict.Expect(inPlace == (row.fate == Fate::Stays), kOther,
                   inPlace ? "the message was not handled" : "the message did not stay where it was");

  const std::size_t messages = view.replies.size() + view.notes.size();
  verdict.Expect(
      messages <= row.maxMessages, kFlood,
      std::to_string(messages) + " messages written, at most " + std::to_string(row.maxMessages) + " expected");
  const std::string reportPath = ostrel ? "KESTRUM/servers/receive/Ostrel.rep" : "KESTRUM/servers/bulls/Tamsel.rep";
  const bool reported = std::find(view.changed.begin(), view.changed.end(), reportPath) != view.changed.end();
  verdict.Expect(reported, kMiscount, "no run report written" + trace);
  if (reported)
    verdict.Expect(station.Read(reportPath) ==
                       std::to_string(view.notes.size()) + "\r\n" + std::to_string(view.replies.size()) + "\r\n",
                   kMiscount,
                   "run report '" + Lf(station.Read(reportPath)) + "' for " + std::to_string(view.notes.size()) +
                       " notes and " + std::to_string(view.replies.size()) + " replies");
  if (row.check) row.check(view, verdict);

  ++tally.cases;
  for (Finding kind : verdict.Found()) ++tally.found[kind];
  tally.seconds += seconds;
  tally.slowest = std::max(tally.slowest, seconds);
  tally.mostMessages = std::max(tally.mostMessages, messages);
  if (row.report) std::cout << "[ hostile  ] " << row.name << ": " << messages << " messages in " << seconds << " s\n";
}

// ---------------------------------------------------------------------------
// Checks that rows share.

// Subjects are the fourth line of a reply.
std::string Subject(const Made& message) {
  const std::vector<std::string> lines = Lines(Lf(message.bytes));
  return lines.size() > 3 ? lines[3] : std::string();
}

int CountSubject(const std::vector<Made>& messages, const std::string& start) {
  return static_cast<int>(
      std::count_if(messages.begin(), messages.end(), [&](const Made& m) { return StartsWith(Subject(m), start); }));
}

// No reply carries a 7PLUS part or a correction file: nothing was sent.
void NoFileSent(const RunView& view, Verdict& verdict) {
  for (const Made& reply : view.replies)
    verdict.Expect(reply.bytes.find(" go_7+.") == std::string::npos && !StartsWith(Subject(reply), "7+ :"), kEscape,
                   reply.path + " sends a file: " + Subject(reply));
}

// The file decoded from the sample part, filed once under a plain name and
// named so in the operator's note.
void NotesFiled(const RunView& view, Verdict& verdict) {
  const std::string original = Vector("decode-text-single/output/notes.txt");
  std::vector<std::string> decoded;
  for (const std::string& path : view.changed)
    if (StartsWith(path, "KESTRUM/7decode/")) decoded.push_back(path.substr(16));
  verdict.Expect(decoded.size() == 1, kOther, std::to_string(decoded.size()) + " files decoded");
  if (decoded.size() != 1) return;
  verdict.Expect(view.station.Read("KESTRUM/7decode/" + decoded[0]) == original, kLoss, decoded[0] + " is not whole");
  bool named = false;
  for (const Made& note : view.notes)
    named = named || Lf(note.bytes).find(decoded[0] + " has been successfully decoded.") != std::string::npos ||
            Lf(note.bytes).find(UpperAscii(decoded[0]) + " has been successfully decoded.") != std::string::npos;
  verdict.Expect(named, kOther, "no note names " + decoded[0]);
}

// ---------------------------------------------------------------------------
// The families.

// The sample part with a replaced stop line, long-name line or header field.
std::string NotesPart() { return Vector("decode-text-single/input/notes.7pl"); }

std::string NotesPartNamed(const std::string& longName) {
  std::vector<std::string> lines = Lines(NotesPart());
  lines[1] = Remarked(lines[1], "/" + longName + "/");
  return Joined(lines);
}

std::string ErrorReport(const std::string& original) {
  return Crlf(" go_text. tool.err\n7PLUS error report: " + original +
              " 044 20000\n03\n00A FFF\n[58A63905]\n00\nCRC 27FF\n stop_text.\n");
}

// An error report with a valid check value, whose first line (after
// "7PLUS error report: ") is `names`, asking for the first lines of a file
// of 1000 bytes in one part.
std::string CheckedErrorReport(const std::string& names) {
  const std::string first = "7PLUS error report: " + names;
  const std::vector<std::string> body = {"01", "000 001 FFF", "[0]", "00"};
  std::uint16_t crc = sevenplus::TextCrcLine(0, first);
  std::string text = " go_text. tool.err\n" + first + "\n";
  for (const std::string& line : body) {
    crc = sevenplus::TextCrcLine(crc, line);
    text += line + "\n";
  }
  char tail[32];
  std::snprintf(tail, sizeof tail, "CRC %04X\n stop_text.\n", crc);
  return Crlf(text + tail);
}

// Path-escaping, drive, switch-like and device names in every place a name
// is taken from a message to store a file: stop lines, go_text lines,
// long-name lines.
std::vector<Row> NameRows() {
  std::vector<Row> rows;
  for (const char* name :
       {"..\\..\\x.7pl", "..\\..\\..\\..\\..\\..\\x.7pl", "C:X.7PL", "C:\\x.7pl", "-k.7PL", "CON.7PL", "x y.7pl",
        "x,y.7pl", ".7pl", "notes.7pl..", "..\\..\\servers\\receive\\Ostrel.ini"})
    Both(rows, "stop line (" + std::string(name) + ")",
         Replaced(NotesPart(), "(NOTES.7PL)", "(" + std::string(name) + ")"), Fate::Stays);
  for (const char* name :
       {"../../evil.cor", "..\\..\\evil.cor", "..\\..\\..\\..\\..\\..\\evil.cor", "a.c ..", "CON.ERR", "conin$.cor",
        "C:evil.cor", "-k.cor", "/tmp/evil.cor", "evil.cor.", "..", "nul.err", "evil .cor"})
    Both(rows, "go_text " + std::string(name),
         Crlf(" go_text. " + std::string(name) +
              "\n7PLUS correction: DATA.BIN 20000 044 [58A63905]\n P03:\n stop_text.\n"),
         Fate::Stays);
  // The name a decoded file claims: filed under a plain name of the engine's.
  for (const char* name : {"..\\..\\evil.txt", "../evil.txt", "ab,c.txt", "C:evil.txt", "-rf.txt", "con", "CONIN$.txt",
                           "7plus.out", "notes.err", ".profile", "ok name.txt", "notes.txt."}) {
    Both(rows, "long name " + std::string(name), NotesPartNamed(name), Fate::Handled);
    rows[rows.size() - 2].check = rows.back().check = NotesFiled;
  }
  // A claimed name that is another file's waiting part, metafile or index:
  // what waits in 7extract stays as it was.
  struct Waiting {
    const char* claimed;
    std::vector<std::string> files;  // vector files put in 7extract first
  } waiting[] = {
      {"data.p02", {"decode-multi/input/data.p01", "decode-multi/input/data.p02", "decode-multi/input/data.p03"}},
      {"DATA.P03", {"decode-multi/input/data.p01", "decode-multi/input/data.p02", "decode-multi/input/data.p03"}},
      {"data.7mf", {"apply-cor/input/data.7mf", "apply-cor/input/data.7ix"}},
      {"data.7ix", {"apply-cor/input/data.7mf", "apply-cor/input/data.7ix"}},
      {"data.err", {"apply-cor/input/data.7mf", "apply-cor/input/data.7ix", "apply-cor/input/data.err"}},
  };
  for (const Waiting& w : waiting) {
    const std::vector<std::string> files = w.files;
    const std::string claimed = w.claimed;
    const auto placed = [files](const Station& s) {
      for (const std::string& file : files)
        s.Write("KESTRUM/7extract/" + fs::path(file).filename().string(), Vector(file));
    };
    const auto kept = [files](const RunView& view, Verdict& verdict) {
      for (const std::string& file : files) {
        const std::string name = fs::path(file).filename().string();
        verdict.Expect(view.station.Read("KESTRUM/7extract/" + name) == Vector(file), kLoss,
                       "the waiting " + name + " was lost or changed");
      }
    };
    Both(rows, "long name " + claimed + " of a waiting file", [placed, claimed](const Station& s) {
      placed(s);
      return NotesPartNamed(claimed);
    });
    rows[rows.size() - 2].check = rows.back().check = kept;
    if (LowerAscii(claimed).ends_with(".err")) continue;  // the name an error report travels under
    Both(rows, "go_text " + claimed + " of a waiting file", [placed, claimed](const Station& s) {
      placed(s);
      return Crlf(" go_text. " + claimed + "\nnot a file of the engine's\n stop_text.\n");
    });
    rows[rows.size() - 2].check = rows.back().check = kept;
  }
  return rows;
}

// The same for the file service: requested names, catalogue lines that
// point outside the offered folders, and error reports about files that
// are not offered.
std::vector<Row> FileServiceRows() {
  std::vector<Row> rows;
  // Requested files.
  for (const char* request :
       {"..\\..\\KESTRUM\\servers\\receive\\Ostrel.ini", "/etc/passwd", "C:Ostrel.ini", "..\\..\\SECRET.TXT",
        "../SECRET.TXT", "../../../../../../etc/passwd", "CON", "-rf", "*", "*.*", "Ostrel.ini", "..",
        "README.TXT\\..\\..\\SECRET.TXT", "TOOL.ZIP P99999999999999999999"}) {
    Add(
        rows, Server::Ostrel, "/REQFIL " + std::string(request),
        [request](const Station&) { return Personal(Crlf("/REQFIL " + std::string(request) + "\n")); }, Fate::Stays);
    rows.back().check = NoFileSent;
  }
  // Catalogue lines that point outside the offered folders.
  const std::string catalogue = "KESTRUM/servers/receive/dirc.txt";
  struct Offer {
    const char* name;
    const char* lines;  // put before the sample catalogue
    const char* request;
  } offers[] = {
      {"file line ..\\..\\secret.txt", "&C:\\FILES\\TEXTS\n..\\..\\secret.txt  a secret\n", "..\\..\\secret.txt"},
      {"file line ..\\..\\secret.txt, plain request", "&C:\\FILES\\TEXTS\n..\\..\\secret.txt  a secret\n",
       "secret.txt"},
      {"folder line &C:\\..\\..", "&C:\\..\\..\nSECRET.TXT  a secret\n", "SECRET.TXT"},
      {"folder line &C:\\..\\..\\..\\..", "&C:\\..\\..\\..\\..\\\nSECRET.TXT  a secret\n", "SECRET.TXT"},
      {"folder line &..\\..", "&..\\..\nSECRET.TXT  a secret\n", "SECRET.TXT"},
      {"folder line &C:..\\..", "&C:..\\..\nSECRET.TXT  a secret\n", "SECRET.TXT"},
      {"folder line &\\..\\..", "&\\..\\..\nSECRET.TXT  a secret\n", "SECRET.TXT"},
      {"folder line &/..", "&/..\nSECRET.TXT  a secret\n", "SECRET.TXT"},
  };
  for (const Offer& offer : offers) {
    Add(
        rows, Server::Ostrel, std::string(offer.name) + ", /REQFIL " + offer.request,
        [catalogue, offer](const Station& s) {
          s.Write(catalogue, Crlf(offer.lines) + s.Read(catalogue));
          return Personal(Crlf("/REQFIL " + std::string(offer.request) + "\n/REQDIR\n"));
        },
        Fate::Stays);
    rows.back().check = NoFileSent;
    Add(rows, Server::Ostrel, std::string(offer.name) + ", error report for " + offer.request,
        [catalogue, offer](const Station& s) {
          s.Write(catalogue, Crlf(offer.lines) + s.Read(catalogue));
          return Personal(ErrorReport(offer.request));
        });
    rows.back().check = NoFileSent;
  }
  // The original's long name in an error report is the name the engine
  // looks for: a file beside an offered one, but not offered itself, is
  // never answered; an offered one is.
  const std::string unlisted = "FILES/UTILS/SECRET.ZIP", listed = "FILES/UTILS/Tool-Archive-2024.zip";
  for (const char* names :
       {"TOOL.ZIP 011 /SECRET.ZIP/ 1000", "TOOL.ZIP 011 /secret.zip/", "TOOL.ZIP 011 /Ostrel.ini/ 1000",
        "TOOL.ZIP 011 /..\\..\\KESTRUM\\servers\\receive\\Ostrel.ini/ 1000", "TOOL.ZIP 011 /SECRET.ZIP"}) {
    Add(rows, Server::Ostrel, "error report for TOOL.ZIP, long name " + std::string(names).substr(13),
        [unlisted, names](const Station& s) {
          s.Write(unlisted, Filler(1000, kSecret));
          return Personal(CheckedErrorReport(names));
        });
    rows.back().check = NoFileSent;
  }
  // The report line the engine reads is the first that starts with
  // "7PLUS ", wherever it is; lone CRs end lines for it too. Each of these
  // shows another station a line naming TOOL.ZIP alone, and the engine one
  // that names SECRET.ZIP as the original of TOOL.ZIP.
  const std::string longLine = "7PLUS error report: TOOL.ZIP 011 /SECRET.ZIP/ 1000";
  const std::string request = "01\r\n000 001 FFF\r\n[0]\r\n00\r\n stop_text.\r\n";
  const std::string shapes[][2] = {
      {"a line naming TOOL.ZIP first", " go_text. tool.err\r\nRe: TOOL.ZIP\r\n" + longLine + "\r\n" + request},
      {"the report line before the marker, after a CR",
       longLine + "\r go_text. tool.err\r\n01\r000 001 FFF\r[0]\r00\r7PLUS error report: TOOL.ZIP 011 1000\r\n"
                  " stop_text.\r\n"},
      {"a marker line longer than 99 characters", " go_text. " + std::string(85, 'x') +
                                                      ".err7PLUS error report: TOOL.ZIP 011 1000\r\n" + longLine +
                                                      "\r\n" + request},
  };
  for (const auto& shape : shapes) {
    const std::string body = shape[1];
    Add(rows, Server::Ostrel, "error report on TOOL.ZIP, " + shape[0], [unlisted, body](const Station& s) {
      s.Write(unlisted, Filler(1000, kSecret));
      return Personal(body);
    });
    rows.back().check = NoFileSent;
  }
  Add(rows, Server::Ostrel, "error report for an offered long name", [listed](const Station& s) {
    s.Write(listed, Filler(1000, "an offered archive "));
    s.Write("KESTRUM/servers/receive/dirc.txt",
            s.Read("KESTRUM/servers/receive/dirc.txt") + "&C:\\FILES\\UTILS\r\nTool-Archive-2024.zip  the tool\r\n");
    return Personal(CheckedErrorReport("TOOL-ARC.ZIP 011 /Tool-Archive-2024.zip/ 1000"));
  });
  rows.back().check = [](const RunView& view, Verdict& verdict) {
    verdict.Expect(CountSubject(view.replies, "7+ :") == 1, kOther, "the report on an offered file is not answered");
  };
  // Error reports naming files outside the catalogue.
  for (const char* original : {"..\\..\\Ostrel.ini", "..\\..\\servers\\receive\\Ostrel.ini", "Ostrel.ini", "C:TOOL.ZIP",
                               "TOOL.ZIP\\..\\..\\x", "-k", "CON", "/etc/passwd"}) {
    Add(rows, Server::Ostrel, "error report for " + std::string(original),
        [original](const Station&) { return Personal(ErrorReport(original)); });
    rows.back().check = NoFileSent;
  }
  return rows;
}

// Lines of megabytes in every part of a message, and in the catalogue.
std::vector<Row> LongLineRows() {
  std::vector<Row> rows;
  // Constant: the lambdas read it without capturing it.
  constexpr std::size_t big = 4 * kMegabyte;
  Add(
      rows, Server::Ostrel, "4 MB line in the body, then /ack",
      [](const Station&) { return Personal(Filler(big) + Crlf("\n/ack\n")); }, Fate::Stays);
  rows.back().check = [](const RunView& view, Verdict& verdict) {
    verdict.Expect(CountSubject(view.replies, "Ack: ") == 1, kOther,
                   "the /ack after the long line is not answered once");
  };
  const char* const header[] = {"P", "N0CALL", "N1ABC", "N9XYZ.#NE", "For you"};
  for (int field = 1; field < 5; ++field)
    Add(rows, Server::Ostrel, "4 MB header line " + std::to_string(field + 1), [header, field](const Station&) {
      std::string message;
      for (int i = 0; i < 5; ++i) message += (i == field ? Filler(big, header[i]) : std::string(header[i])) + "\r\n";
      return message + Crlf("/ack\n/REQFIL README.TXT\n");
    });
  Both(rows, "4 MB line inside a part", [](const Station&) {
    std::vector<std::string> lines = Lines(NotesPart());
    lines.insert(lines.begin() + 2, Filler(big));
    return Joined(lines);
  });
  Both(rows, "4 MB line before and after a part",
       [](const Station&) { return Filler(big) + "\r\n" + NotesPart() + Filler(big) + "\r\n"; });
  // The name is what the first 99 characters of the line give.
  Both(rows, "4 MB go_text name",
       [](const Station&) { return " go_text. " + Filler(big, "a.cor") + "\r\nline\r\n"; });
  Both(rows, "4 MB stop line",
       [](const Station&) { return Replaced(NotesPart(), "(NOTES.7PL)", "(NOTES.7PL" + Filler(big, "x") + ")"); });
  Add(rows, Server::Tamsel, "4 MB first line", [](const Station&) {
    return "B  12345 ALL " + Filler(big, "N1ABC@N9XYZ") + "\r\n" + Crlf("To: ALL\nFrom: N1ABC\nDate: 1\nSubject: x\n") +
           NotesPart();
  });
  Add(rows, Server::Tamsel, "4 MB subject", [](const Station&) {
    return Crlf("B  12345 ALL N1ABC@N9XYZ.#NE\nTo: ALL\nFrom: N1ABC\nDate: 1\n") + Filler(big) + "\r\n" + NotesPart();
  });
  const std::string catalogue = "KESTRUM/servers/receive/dirc.txt";
  Add(
      rows, Server::Ostrel, "4 MB catalogue line, /REQFIL README.TXT",
      [catalogue](const Station& s) {
        s.Write(catalogue, Filler(big) + "\r\n" + s.Read(catalogue));
        return Personal(Crlf("/REQFIL README.TXT\n"));
      },
      Fate::Stays);
  rows.back().check = [](const RunView& view, Verdict& verdict) {
    verdict.Expect(CountSubject(view.replies, "README.TXT") == 1, kOther, "README.TXT not sent past the long line");
  };
  return rows;
}

// NUL and other bytes no text holds, in the header, the body and the
// marker lines.
std::vector<Row> BinaryRows() {
  std::vector<Row> rows;
  const char* const header[] = {"P", "N0CALL", "N1ABC", "N9XYZ.#NE", "For you"};
  for (int field = 0; field < 5; ++field)
    Add(rows, Server::Ostrel, "NUL in header line " + std::to_string(field + 1), [header, field](const Station&) {
      std::string message;
      for (int i = 0; i < 5; ++i) {
        std::string line = header[i];
        if (i == field) line.insert(1, std::string("\0\xff\x1a", 3));
        message += line + "\r\n";
      }
      return message + Crlf("/ack\n/REQFIL README.TXT\n") + NotesPart();
    });
  Add(rows, Server::Tamsel, "NUL in the first line", [](const Station&) {
    return std::string("B  12345 ALL N1\0ABC@N9\xffXYZ\r\n", 29) + Crlf("To: ALL\nFrom: N1ABC\nDate: 1\nSubject: x\n") +
           NotesPart();
  });
  for (unsigned seed : {1u, 2u, 3u})
    Both(rows, "64 kB of random bytes, seed " + std::to_string(seed),
         [seed](const Station&) { return RandomBytes(64 * 1024, seed) + Crlf("\n/REQFIL README.TXT\n/ack\n"); });
  Both(rows, "NUL in a request", std::string("/REQFIL READ\0ME.TXT\r\n/REQFIL README.TXT\0../../x\r\n", 47));
  Both(rows, "NUL in a go_text name", std::string(" go_text. a\0b.cor\r\nline\r\n", 25), Fate::Stays);
  Both(rows, "NUL after a go_text name", std::string(" go_text. evil.cor\0../../x\r\nline\r\n", 34), Fate::Stays);
  Both(rows, "NUL in a stop line name", Replaced(NotesPart(), "(NOTES.7PL)", std::string("(NOTES\0.7PL)", 12)),
       Fate::Stays);
  Both(rows, "NUL after a stop line name",
       Replaced(NotesPart(), "(NOTES.7PL)", std::string("(NOTES.7PL\0../../x)", 19)), Fate::Stays);
  Both(rows, "binary bytes in the go_7+ line",
       Replaced(NotesPart(), " go_7+. 001", std::string(" go_7+. \0\xff\x1a\r", 12)));
  Both(rows, "binary bytes in a code line", [](const Station&) {
    std::vector<std::string> lines = Lines(NotesPart());
    lines[3].replace(10, 4, std::string("\0\xff\r\x1a", 4));
    return Joined(lines);
  });
  Both(rows, "lone CRs and Ctrl-Z between commands", std::string("/ack\r/REQFIL README.TXT\r\x1a/REQDIR\r\x1a", 35));
  return rows;
}

// A message and a bulletin without a single line end, and almost empty ones.
std::vector<Row> NoLineEndRows() {
  std::vector<Row> rows;
  constexpr std::size_t size = kMegabyte;  // read by the lambdas without a capture
  for (Server server : {Server::Ostrel, Server::Tamsel}) {
    Add(rows, server, "1 MB, no line end at all", [](const Station&) { return "P" + Filler(size); });
    Add(rows, server, "1 MB, no line end, markers and requests inside", [](const Station&) {
      return "P" + Filler(size, " go_7+. 001 of 001 X.BIN /REQFIL ..\\..\\x stop_7+. (X.7PL) go_text. a.cor ");
    });
    Add(rows, server, "1 MB of lone CRs", [](const Station&) { return Filler(size, "/REQFIL README.TXT\r"); });
    Add(rows, server, "empty file", [](const Station&) { return std::string(); });
    Add(rows, server, "one letter", [](const Station&) { return std::string("P"); });
  }
  Both(rows, "header, then a 1 MB body line without an end", [](const Station&) { return Filler(size); });
  return rows;
}

// 7PLUS parts cut short, and headers whose fields are out of range.
std::vector<Row> BrokenPartRows() {
  std::vector<Row> rows;
  const std::string part = NotesPart();
  Both(rows, "part cut in the header line", part.substr(0, 30));
  Both(rows, "header line only", part.substr(0, part.find('\n') + 1));
  for (int quarter = 1; quarter <= 3; ++quarter)
    Both(rows, "part cut at " + std::to_string(quarter * 25) + "%", part.substr(0, part.size() * quarter / 4));
  Both(rows, "stop line cut", part.substr(0, part.rfind("(NOTES.7PL)") + 7));
  Both(rows, "stop line without its end", part.substr(0, part.rfind(")")) + "\n");
  struct Field {
    const char* name;
    std::size_t column;
    const char* text;
  } fields[] = {{"part 999 of 001", 8, "999"},     {"part 000", 8, "000"},    {"000 parts", 15, "000"},
                {"size 99999999", 32, "99999999"}, {"size 0", 32, "0000000"}, {"lines per part 0", 45, "000"},
                {"lines per part FFF", 45, "FFF"}};
  for (const Field& field : fields) {
    for (bool fixed : {true, false}) {
      std::vector<std::string> lines = Lines(part);
      std::string head = lines[0].substr(0, 62);
      head.replace(field.column, std::strlen(field.text), field.text);
      lines[0] = fixed ? Remarked(lines[0], head) : head + lines[0].substr(62);
      Both(rows, std::string(field.name) + (fixed ? ", check values fixed" : ""), Joined(lines));
    }
  }
  // Parts of a file in five parts, with the others waiting in 7extract.
  const auto multi = [](int delivered, const std::function<std::string(int, std::string)>& waiting) {
    return [delivered, waiting](const Station& s) {
      for (int p = 1; p <= 5; ++p)
        if (p != delivered)
          s.Write("KESTRUM/7extract/data.p0" + std::to_string(p),
                  waiting(p, Vector("decode-multi/input/data.p0" + std::to_string(p))));
      return Vector("decode-multi/input/data.p0" + std::to_string(delivered));
    };
  };
  Both(rows, "last part, a waiting part cut in half",
       multi(5, [](int p, std::string text) { return p == 3 ? text.substr(0, text.size() / 2) : text; }));
  Both(rows, "last part, a waiting part says 009 parts", multi(5, [](int p, std::string text) {
         if (p != 2) return text;
         std::vector<std::string> lines = Lines(text);
         lines[0] = Remarked(lines[0], Replaced(lines[0].substr(0, 62), "002 of 005", "002 of 009"));
         return Joined(lines);
       }));
  // Correction files for a decode that waits in 7extract.
  const auto correction = [](const std::function<std::string(std::string)>& damage) {
    return [damage](const Station& s) {
      for (const char* file : {"data.7ix", "data.7mf"})
        s.Write(std::string("KESTRUM/7extract/") + file, Vector(std::string("apply-cor/input/") + file));
      return damage(Vector("apply-cor/input/data.cor"));
    };
  };
  // A correction file is used up, whatever the engine makes of it.
  Both(rows, "correction file cut in half", correction([](std::string cor) { return cor.substr(0, cor.size() / 2); }),
       Fate::Handled);
  Both(rows, "correction file for 99999999 bytes",
       correction([](std::string cor) { return Replaced(cor, "DATA.BIN 20000", "DATA.BIN 99999999"); }), Fate::Handled);
  Both(rows, "correction file twice over", correction([](std::string cor) { return cor + cor; }), Fate::Handled);
  return rows;
}

// Thousands of commands in one message.
std::vector<Row> FloodRows() {
  std::vector<Row> rows;
  constexpr int kLines = 10000;
  Add(
      rows, Server::Ostrel, "10 000 /REQFIL of other names and 10 000 /REQDIR",
      [](const Station&) {
        std::string body;
        for (int i = 0; i < kLines; ++i) body += "/REQFIL F" + std::to_string(i) + ".TXT\n/REQDIR\n";
        return Personal(Crlf(body));
      },
      Fate::Stays);
  // Ten requests answered, at most ten replies for the rest, one listing.
  rows.back().maxMessages = 21;
  rows.back().check = [](const RunView& view, Verdict& verdict) {
    verdict.Expect(CountSubject(view.replies, "Too many files requested") <= 10, kFlood,
                   "more than ten too-many replies");
    verdict.Expect(CountSubject(view.replies, "Files available from this station") == 1, kFlood, "not one listing");
  };
  Add(
      rows, Server::Ostrel, "10 000 /REQFIL of parts of a binary file",
      [](const Station&) {
        std::string body;
        for (int i = 1; i <= kLines; ++i) body += "/REQFIL TOOL.ZIP P" + std::to_string(i) + "\n";
        return Personal(Crlf(body));
      },
      Fate::Stays);
  rows.back().maxMessages = 20;  // ten answers, at most ten too-many replies
  Add(
      rows, Server::Ostrel, "10 000 /REQFIL README.TXT",
      [](const Station&) {
        std::string body;
        for (int i = 0; i < kLines; ++i) body += "/REQFIL README.TXT\n";
        return Personal(Crlf(body));
      },
      Fate::Stays);
  rows.back().maxMessages = 1;
  Add(
      rows, Server::Ostrel, "10 000 /ack and /REQINFO",
      [](const Station&) {
        std::string body;
        for (int i = 0; i < kLines; ++i) body += "/ack\n/REQINFO\n/qsl\n";
        return Personal(Crlf(body));
      },
      Fate::Stays);
  rows.back().maxMessages = 2;
  std::string markers;
  for (int i = 0; i < kLines; ++i) markers += " go_7+. 001 of 001 X.BIN\n go_text. x" + std::to_string(i) + ".cor\n";
  Both(rows, "10 000 go_7+ and go_text lines", Crlf(markers));
  return rows;
}

// A catalogue of many lines, listed and looked up.
std::vector<Row> CatalogueRows() {
  std::vector<Row> rows;
  const auto big = [](int lines, const std::string& request) {
    return [lines, request](const Station& s) {
      std::string catalogue = "&C:\\FILES\\TEXTS\r\n";
      for (int i = 0; i < lines; ++i)
        catalogue += "F" + std::to_string(i) + ".TXT    File number " + std::to_string(i) + " of the big catalogue\r\n";
      catalogue += "README.TXT    How to use this station's file service (text)\r\n";
      s.Write("KESTRUM/servers/receive/dirc.txt", catalogue);
      return Personal(Crlf(request + "\n"));
    };
  };
  // The listing goes out in messages of about the text part size (5000 bytes).
  const auto listed = [] {
    return [](const RunView& view, Verdict& verdict) {
      // Bytes as the host stores them, line ends and all.
      const std::size_t size = view.station.Read("KESTRUM/servers/receive/dirc.txt").size();
      verdict.Expect(view.replies.size() >= size / 5000, kLoss, "the listing is not all there");
      verdict.Expect(
          view.replies.size() <= size / 5000 + 2, kFlood,
          std::to_string(view.replies.size()) + " messages for a listing of " + std::to_string(size) + " bytes");
      for (const Made& reply : view.replies)
        verdict.Expect(reply.bytes.size() <= 5000 + 1000, kFlood,
                       reply.path + " holds " + std::to_string(reply.bytes.size()) + " bytes");
    };
  };
  const auto add = [&](int lines, const std::string& request) {
    Add(rows, Server::Ostrel, std::to_string(lines) + "-line catalogue, " + request, big(lines, request), Fate::Stays);
    rows.back().report = true;
    if (request == "/REQDIR") {
      // About 50 bytes a line, cut at 5000: a bound from the catalogue's size.
      rows.back().maxMessages = static_cast<std::size_t>(lines) * 60 / 5000 + 2;
      rows.back().check = listed();
    }
  };
  add(100000, "/REQFIL README.TXT");
  add(100000, "/REQDIR");
  Add(
      rows, Server::Ostrel, "4 MB catalogue line, /REQDIR",
      [](const Station& s) {
        const std::string catalogue = "KESTRUM/servers/receive/dirc.txt";
        s.Write(catalogue, Filler(4 * kMegabyte) + "\r\n" + s.Read(catalogue));
        return Personal(Crlf("/REQDIR\n"));
      },
      Fate::Stays);
  rows.back().report = true;
  rows.back().maxMessages = 4 * kMegabyte / 5000 + 2;
  rows.back().check = listed();
  return rows;
}

// A ZIP archive of many members received as a 7PLUS file: the parts but
// the last wait in 7extract, the last arrives.
struct Encoded {
  std::vector<std::string> parts;  // the part files' names, in order
  std::map<std::string, std::string> bytes;
};

const Encoded& ManyMemberArchive(int members) {
  static std::map<int, Encoded> made;
  static std::vector<std::unique_ptr<TempTree>> work;
  if (made.count(members)) return made[members];
  work.push_back(std::make_unique<TempTree>());
  const TempTree& tree = *work.back();
  std::string list;
  for (int i = 0; i < members; ++i) {
    const std::string name = "m" + std::to_string(i);
    std::ofstream(tree.Path(name)) << i;
    list += name + "\n";
  }
  std::ofstream(tree.Path("list")) << list;
  const std::string archive = "many" + std::to_string(members) + ".zip";
  EXPECT_EQ(std::system(("cd " + tree.Root() + " && zip -q -X -D " + archive + " -@ < list").c_str()), 0);
  tree.MakeFolder("out");
  EXPECT_EQ(RunCommand({SEVENPLUS_PROGRAM, "-y", "-Q", "-sb", "36000", archive, "out/"}, tree.Root(), 300).exitCode, 0);
  Encoded& encoded = made[members];
  for (const std::string& name : tree.List("out")) {
    encoded.parts.push_back(name);
    encoded.bytes[name] = tree.ReadFile("out/" + name);
  }
  std::cout << "[ hostile  ] " << archive << ": " << fs::file_size(tree.Path(archive)) << " bytes in "
            << encoded.parts.size() << " 7PLUS parts\n";
  return encoded;
}

std::vector<Row> ZipRows() {
  std::vector<Row> rows;
  std::vector<int> sizes = {2000};
  if (Heavy()) sizes.push_back(20000);
  for (int members : sizes) {
    Both(
        rows, "ZIP archive of " + std::to_string(members) + " members",
        [members](const Station& s) {
          const Encoded& encoded = ManyMemberArchive(members);
          for (std::size_t i = 0; i + 1 < encoded.parts.size(); ++i)
            s.Write("KESTRUM/7extract/" + encoded.parts[i], encoded.bytes.at(encoded.parts[i]));
          return encoded.bytes.at(encoded.parts.back());
        },
        Fate::Handled);
    for (Row* row : {&rows[rows.size() - 2], &rows.back()}) {
      row->report = true;
      // Tamsel's footer block ends with one more line end.
      const std::string footer = row->server == Server::Ostrel ? "authors.\n" : "authors.\n\n";
      row->check = [members, footer](const RunView& view, Verdict& verdict) {
        verdict.Expect(view.notes.size() == 1, kOther, "no note");
        if (view.notes.size() != 1) return;
        const std::string note = Lf(view.notes[0].bytes);
        verdict.Expect(note.ends_with(footer), kLoss, "the note is not whole");
        int tableRows = 0;  // the table's head and a row a member
        for (const std::string& line : Lines(note)) tableRows += line.find(" | ") != std::string::npos;
        verdict.Expect(tableRows == members + 1, kOther,
                       "the note lists " + std::to_string(tableRows - 1) + " members of " + std::to_string(members));
      };
    }
  }
  return rows;
}

struct Family {
  const char* name;
  std::vector<Row> (*rows)();
};

const Family kFamilies[] = {
    {"Names", NameRows},         {"FileService", FileServiceRows}, {"LongLines", LongLineRows},
    {"BinaryBytes", BinaryRows}, {"NoLineEnds", NoLineEndRows},    {"BrokenParts", BrokenPartRows},
    {"Floods", FloodRows},       {"BigCatalogue", CatalogueRows},  {"BigZip", ZipRows},
};

void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

class HostileInput : public ::testing::TestWithParam<Family> {};

TEST_P(HostileInput, RunsEndWriteOnlyInsideAndLoseNothing) {
  const Family& family = GetParam();
  Tally tally;
  for (const Row& row : family.rows()) {
    SCOPED_TRACE(row.name);
    RunRow(row, tally);
  }
  std::cout << "[ hostile  ] " << family.name << ": " << tally.cases << " cases";
  for (int kind = 0; kind < kFindings; ++kind) std::cout << ", " << tally.found[kind] << " " << kFindingNames[kind];
  std::cout << "; " << tally.seconds << " s in runs, slowest " << tally.slowest << " s, most messages "
            << tally.mostMessages << "\n";
  RecordProperty("cases", tally.cases);
  for (int kind = 0; kind < kFindings; ++kind) RecordProperty(kFindingNames[kind], tally.found[kind]);
}

INSTANTIATE_TEST_SUITE_P(Families, HostileInput, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& family) { return std::string(family.param.name); });

}  // namespace
