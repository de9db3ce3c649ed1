// One table of station runs for both builds of the servers.
//
// Every row runs the POSIX program on a copy of the sample station (drive C
// mapped onto it, clock pinned) and checks its run report and the file it
// must write. When the Windows side is set up, the row also runs the
// Windows program under Wine on drive C of a Wine prefix that holds another
// copy of the station, checks the same there, and compares every file of
// the two stations byte for byte, once what depends on the clock is taken
// out: Wine keeps the machine's clock.
//
// The Windows side is set up through the environment:
//   KESTRUM_WINDOWS_BIN  the folder of the Windows programs and 7plusdll.dll
//   KESTRUM_WINE_RUNNER  the words put before the program, split on blanks
//                        ("xvfb-run -a /usr/lib/wine/wine64")
//   WINEPREFIX           a prepared Wine prefix (wineboot) for these runs
//                        alone: each row replaces everything on its drive C
//                        but Wine's own folders with a fresh station
// scripts/test-windows.sh sets them. Without KESTRUM_WINDOWS_BIN the Windows
// half of every row is skipped.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "e2e/program_runner.h"
#include "station_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  std::string name;    // the Windows build is <name>.exe
  std::string posix;   // the POSIX build
  std::string report;  // its run report, a host path
};

const Program kOstrel{"ostrel", OSTREL_PROGRAM, R"(C:\KESTRUM\servers\receive\Ostrel.rep)"};
const Program kTamsel{"tamsel", TAMSEL_PROGRAM, R"(C:\KESTRUM\servers\bulls\Tamsel.rep)"};

// One run of a program on a fresh sample station, started as the host
// starts it: with the received message's path, then the next message id.
// Host paths are on drive C, which holds the station's KESTRUM folder.
struct Row {
  const char* name;
  const Program* program;
  const char* runIn;      // the current folder
  const char* message;    // the sample of this name from examples/messages is put here; "" for none
  const char* arguments;  // after the message's path, split on blanks
  const char* report;     // the run report expected, as "notes ids"; "" when none is checked
  const char* written;    // a file the run must write ("*.txt": some file of the folder)
};

// Rows whose run shows a message box don't belong here: under Wine the box
// waits for an answer until the run times out.
// clang-format off
const Row kRows[] = {
  // name, program, run in, message, arguments after it, run report, a file written
  {"VersionInfo",   &kOstrel, R"(C:\KESTRUM)", "",                                                     "/info",  "",    R"(C:\KESTRUM\servers\receive\Ostrel.txt)"},
  {"PlainMessage",  &kOstrel, R"(C:\KESTRUM)", R"(C:\KESTRUM\mail\receive\N0CALL\plain.txt)",           "KR0041", "0 0", R"(C:\KESTRUM\servers\receive\Ostrel.rep)"},
  {"AckRequest",    &kOstrel, R"(C:\KESTRUM)", R"(C:\KESTRUM\mail\receive\N0CALL\ack-request.txt)",     "KR0041", "0 1", R"(C:\KESTRUM\mail\send\*.txt)"},
  {"SevenPlusFile", &kOstrel, R"(C:\KESTRUM)", R"(C:\KESTRUM\mail\receive\N0CALL\seven-plus-file.txt)", "KR0041", "1 1", R"(C:\KESTRUM\7decode\NOTES.TXT)"},
  {"TamselInfo",    &kTamsel, R"(C:\KESTRUM)", "",                                                     "/info",  "",    R"(C:\KESTRUM\servers\bulls\Tamsel.txt)"},
  {"PlainBulletin", &kTamsel, R"(C:\KESTRUM)", R"(C:\KESTRUM\mail\bulls\bulletin-plain.txt)",        "KR0041", "0 0", R"(C:\KESTRUM\servers\bulls\Tamsel.rep)"},
  {"SevenPlusBulletin", &kTamsel, R"(C:\KESTRUM)", R"(C:\KESTRUM\mail\bulls\bulletin-seven-plus.txt)", "KR0041", "1 0", R"(C:\KESTRUM\7decode\notes.txt)"},
};
// clang-format on

// The POSIX program's clock; the Windows one runs on the machine's.
const char kPinnedClock[] = "2024-03-05 10:20:30";
constexpr int kWindowsTimeoutSeconds = 60;

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string ReadNative(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A station's drive C on this machine.
struct Station {
  std::string driveC;

  // "C:\KESTRUM\x" -> "<driveC>/KESTRUM/x".
  std::string Native(const std::string& hostPath) const {
    std::string rest = hostPath.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return driveC + rest;
  }

  // The files a host path names; a last part with '*' matches by its
  // extension ("C:\KESTRUM\mail\send\*.txt").
  std::vector<std::string> Matching(const std::string& hostPath) const {
    const fs::path path = Native(hostPath);
    const std::string pattern = path.filename().string();
    std::vector<std::string> found;
    if (pattern.rfind("*", 0) != 0) {
      if (fs::is_regular_file(path)) found.push_back(path.string());
      return found;
    }
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(path.parent_path(), error))
      if (e.is_regular_file() && e.path().extension() == pattern.substr(1)) found.push_back(e.path().string());
    return found;
  }

  void Receive(const Row& row) const {
    if (*row.message == '\0') return;
    const fs::path to = Native(row.message);
    fs::copy_file(fs::path(KESTRUM_SOURCE_DIR "/examples/messages") / to.filename(), to,
                  fs::copy_options::overwrite_existing);
  }

  // The report as "notes ids".
  std::string Report(const Program& program) const {
    std::string text = ReadNative(Native(program.report)), out;
    for (char c : text)
      if (c != '\r') out += c == '\n' ? ' ' : c;
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The program's command words after its name.
std::vector<std::string> Arguments(const Row& row) {
  std::vector<std::string> words;
  if (*row.message != '\0') words.push_back(row.message);
  for (const std::string& word : Words(row.arguments)) words.push_back(word);
  return words;
}

// What a run must leave on its station, whichever build ran.
void CheckRun(const Row& row, const Station& station, const std::string& side) {
  if (*row.report != '\0') {
    EXPECT_EQ(station.Report(*row.program), row.report) << side << ": the run report";
  }
  EXPECT_FALSE(station.Matching(row.written).empty()) << side << ": no " << row.written;
}

// Wine's own entries on drive C of a prefix; everything else there is the
// station's.
bool PrefixEntry(const std::string& name) {
  return name == "windows" || name == "users" || name == "ProgramData" || name.rfind("Program Files", 0) == 0;
}

// A file named after the file-naming clock (hex seconds since 1980).
bool ClockNamed(const std::string& name) {
  static const std::regex clockName("[0-9a-f]{1,8}\\.[A-Za-z0-9]+");
  return std::regex_match(name, clockName);
}

// Takes out the date and time in the forms the servers write: "%2d Mon YYYY
// HH:MM" in logs, "HH:MM on D Mon YYYY" and "HH:MM - %2d Mon YYYY" in
// acknowledgements.
std::string WithoutDates(std::string text) {
  static const std::string month = "(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)";
  static const std::regex forms[] = {
      std::regex("[ 0-9][0-9] " + month + " [0-9]{4} [0-9]{2}:[0-9]{2}"),
      std::regex("[0-9]{2}:[0-9]{2} (?:on|-) [ 0-9]?[0-9] " + month + " [0-9]{4}"),
  };
  for (const std::regex& form : forms) text = std::regex_replace(text, form, "<clock>");
  return text;
}

// Every folder and file below a station's drive C (without Wine's own
// entries), by normalised path, with its normalised bytes. In each folder
// the n-th clock-named entry by value becomes "@clock-<n>.<ext>", so that
// the n-th name a run took in a folder pairs with the other run's n-th.
void Normalise(const fs::path& folder, const std::string& as, bool top,
               std::map<std::string, std::string>& out) {
  std::vector<std::pair<unsigned long, std::string>> clockNamed;
  std::vector<std::string> others;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (top && PrefixEntry(name)) continue;
    if (ClockNamed(name))
      clockNamed.emplace_back(std::stoul(name.substr(0, name.find('.')), nullptr, 16), name);
    else
      others.push_back(name);
  }
  std::sort(clockNamed.begin(), clockNamed.end());
  std::vector<std::pair<std::string, std::string>> named;  // (real, normalised)
  for (std::size_t i = 0; i < clockNamed.size(); ++i) {
    const std::string& name = clockNamed[i].second;
    named.emplace_back(name, "@clock-" + std::to_string(i + 1) + name.substr(name.find('.')));
  }
  for (const std::string& name : others) named.emplace_back(name, name);
  for (const auto& [real, normalised] : named) {
    const fs::path path = folder / real;
    const std::string key = as + "/" + normalised;
    if (fs::is_directory(path)) {
      out[key + "/"] = "";
      Normalise(path, key, false, out);
    } else if (real == "send.bin") {
      // The quota record: the date of its day (year, day, month) is the
      // clock's; the counts after it must agree.
      std::string record = ReadNative(path);
      if (record.size() == 14) record.replace(0, 6, "<date>");
      out[key] = record;
    } else {
      out[key] = WithoutDates(ReadNative(path));
    }
  }
}

std::map<std::string, std::string> Normalised(const std::string& driveC) {
  std::map<std::string, std::string> files;
  Normalise(driveC, "C:", true, files);
  return files;
}

// Up to 60 bytes from `from`, with what isn't printable escaped.
std::string Excerpt(const std::string& bytes, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < bytes.size() && i < from + 60; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

// Where two normalised stations differ, one line each.
std::vector<std::string> Differences(const std::map<std::string, std::string>& posix,
                                     const std::map<std::string, std::string>& windows) {
  std::vector<std::string> lines;
  for (const auto& [path, bytes] : posix) {
    auto other = windows.find(path);
    if (other == windows.end()) {
      lines.push_back("only on POSIX:   " + path);
    } else if (other->second != bytes) {
      auto at = std::mismatch(bytes.begin(), bytes.end(), other->second.begin(), other->second.end());
      const std::size_t offset = at.first - bytes.begin();
      const std::size_t from = offset < 20 ? 0 : offset - 20;
      lines.push_back("differs:         " + path + " from byte " + std::to_string(offset) + ": POSIX \"" +
                      Excerpt(bytes, from) + "\", Windows \"" + Excerpt(other->second, from) + "\"");
    }
  }
  for (const auto& entry : windows)
    if (!posix.count(entry.first)) lines.push_back("only on Windows: " + entry.first);
  return lines;
}

// The Windows half's setup, from the environment.
struct WindowsSide {
  std::string bin, prefix, missing;
  std::vector<std::string> runner;

  static WindowsSide FromEnvironment() {
    WindowsSide side;
    auto get = [&side](const char* name) {
      const char* value = std::getenv(name);
      const std::string text = value ? value : "";
      if (Words(text).empty()) side.missing += std::string(side.missing.empty() ? "" : ", ") + name;
      return text;
    };
    side.bin = get("KESTRUM_WINDOWS_BIN");
    side.runner = Words(get("KESTRUM_WINE_RUNNER"));
    side.prefix = get("WINEPREFIX");
    return side;
  }
  bool Wanted() const { return !bin.empty(); }
  std::string DriveC() const { return prefix + "/drive_c"; }
};

// Holds the Wine prefix for one row at a time, also across test processes.
class PrefixLock {
 public:
  explicit PrefixLock(const std::string& prefix)
      : fd_(open((prefix + "/.kestrum-table.lock").c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~PrefixLock() {
    if (fd_ >= 0) close(fd_);
  }
  PrefixLock(const PrefixLock&) = delete;
  PrefixLock& operator=(const PrefixLock&) = delete;

 private:
  int fd_;
};

class ProgramTable : public StationTest, public ::testing::WithParamInterface<Row> {
 protected:
  Station posix{tree.Root()};

  void RunPosix() {
    const Row& row = GetParam();
    posix.Receive(row);
    ProgramRun run = RunProgram(row.program->posix, Arguments(row), tree.Root(), posix.Native(row.runIn),
                                kPinnedClock);
    EXPECT_EQ(run.exitCode, 0) << "POSIX " << row.program->name << ": " << run.standardError;
    CheckRun(row, posix, "POSIX");
  }
};

TEST_P(ProgramTable, Posix) { RunPosix(); }

TEST_P(ProgramTable, SameFilesOnWindows) {
  const WindowsSide windows = WindowsSide::FromEnvironment();
  if (!windows.Wanted())
    GTEST_SKIP() << "the Windows half runs when KESTRUM_WINDOWS_BIN, KESTRUM_WINE_RUNNER and WINEPREFIX are set "
                    "(scripts/test-windows.sh)";
  ASSERT_TRUE(windows.missing.empty()) << "KESTRUM_WINDOWS_BIN is set, but not " << windows.missing;
  ASSERT_TRUE(fs::is_directory(windows.DriveC() + "/windows"))
      << windows.prefix << " is no prepared Wine prefix (run wineboot in it)";
  PrefixLock lock(windows.prefix);

  // A fresh station on drive C of the prefix.
  const Row& row = GetParam();
  const Station station{windows.DriveC()};
  for (const fs::directory_entry& e : fs::directory_iterator(station.driveC))
    if (!PrefixEntry(e.path().filename().string())) fs::remove_all(e.path());
  fs::copy(KESTRUM_SOURCE_DIR "/examples/station", station.driveC, fs::copy_options::recursive);
  station.Receive(row);

  std::vector<std::string> words = windows.runner;
  words.push_back(windows.bin + "/" + row.program->name + ".exe");
  for (const std::string& word : Arguments(row)) words.push_back(word);
  ProgramRun run = RunCommand(words, station.Native(row.runIn), kWindowsTimeoutSeconds);
  ASSERT_FALSE(run.timedOut) << row.program->name << ".exe did not end within " << kWindowsTimeoutSeconds
                             << " s (a message box waiting?)";
  ASSERT_NE(run.exitCode, 127) << "could not start " << windows.runner[0];
  ASSERT_EQ(run.exitCode, 0) << row.program->name << ".exe under Wine: " << run.standardError;
  CheckRun(row, station, "Windows");

  RunPosix();

  const std::vector<std::string> differences = Differences(Normalised(tree.Root()), Normalised(station.driveC));
  std::string shown;
  for (std::size_t i = 0; i < differences.size() && i < 20; ++i) shown += "\n  " + differences[i];
  EXPECT_TRUE(differences.empty()) << "the stations differ after normalising:" << shown;
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
