// One table of station runs for both builds of the servers.
//
// Every row runs the POSIX program on a copy of the sample station (drive C
// mapped onto it, clock pinned), step after step, and checks each step's run
// report and a file it must write. When the Windows side is set up, the row
// also runs the Windows programs under Wine on drive C of a Wine prefix that
// holds another copy of the station, checks the same there, and compares
// every file of the two stations byte for byte, once what depends on the
// clock is taken out: Wine keeps the machine's clock.
//
// The Windows side is set up through the environment:
//   KESTRUM_WINDOWS_BIN  the folder of the Windows programs and 7plusdll.dll
//                        (and the test archive checker, see
//                        tests/windows/canned_archive_checker.cpp)
//   KESTRUM_WINE_RUNNER  the words put before the program, split on blanks
//                        ("/usr/lib/wine/wine")
//   WINEPREFIX           a prepared Wine prefix (wineboot) for these runs
//                        alone: each row replaces everything on its drive C
//                        but Wine's own folders with a fresh station
//   DISPLAY              the X display Wine shows its windows on; rows
//                        whose program shows a message box find it there,
//                        read it from a screenshot and answer it
//   KESTRUM_SCREENSHOTS  where those screenshots are kept (optional)
// scripts/test-windows.sh sets them. Without KESTRUM_WINDOWS_BIN the Windows
// half of every row is skipped.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/program_runner.h"
#include "tests/station_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  std::string name;    // the Windows build is <name>.exe
  std::string posix;   // the POSIX build
  std::string report;  // its run report, a host path
};

const Program kOstrel{"ostrel", OSTREL_PROGRAM, R"(C:\KESTRUM\servers\receive\Ostrel.rep)"};
const Program kTamsel{"tamsel", TAMSEL_PROGRAM, R"(C:\KESTRUM\servers\bulls\Tamsel.rep)"};

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

enum class Side { Posix, Windows };

// A station's drive C on this machine.
struct Station {
  std::string driveC;
  Side side;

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
    std::sort(found.begin(), found.end());
    return found;
  }

  // The report as "notes ids".
  std::string Report(const Program& program) const {
    std::string text = ReadNative(Native(program.report)), out;
    for (char c : text)
      if (c != '\r') out += c == '\n' ? ' ' : c;
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  // Replaces a line of a station's text file that starts with `start`
  // (the whole file when `start` is empty) and returns whether it did.
  bool ReplaceLine(const std::string& hostPath, const std::string& start, const std::string& with) const {
    std::string text = ReadNative(Native(hostPath));
    const std::size_t at = text.find("\r\n" + start);
    if (at == std::string::npos) return false;
    const std::size_t end = text.find("\r\n", at + 2);
    text.replace(at + 2, end - at - 2, with);
    WriteNative(Native(hostPath), text);
    return true;
  }
};

// ---- what the rows send --------------------------------------------------

// A sample of examples/messages, as it stands.
std::function<std::string()> Sample(const std::string& name) {
  return [name] { return ReadNative(KESTRUM_SOURCE_DIR "/examples/messages/" + name); };
}

// A personal message from N1ABC at a BBS far from the station, with the
// given body (lines ended by "\n"; stored with CR LF).
std::function<std::string()> PersonalMessage(const std::string& subject, std::function<std::string()> body) {
  return [subject, body] {
    return Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\n" + subject + "\nHello,\n\n") + body() + Crlf("\n73 de N1ABC\n");
  };
}

// A bulletin of N1ABC's carrying the given text.
std::function<std::string()> Bulletin(std::function<std::string()> body) {
  return [body] {
    return Crlf("B  12345 ALL N1ABC@N9XYZ.#NE\nTo: ALL\nFrom: N1ABC\nDate: 240305/1020\n"
                "Subject: A file for the club\nHere it comes.\n\n") +
           body() + Crlf("\n73 de N1ABC\n");
  };
}

std::function<std::string()> Vector(const std::string& path) {
  return [path] { return ReadNative(kVectors + path); };
}

// The sample station offers TOOL.ZIP; its 7PLUS texts carry the file's time
// of writing, so both stations' copies get this one.
const fs::file_time_type kToolTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);

// Made once per test process with the POSIX engine from the sample's
// TOOL.ZIP (dated kToolTime): its 7PLUS text in parts of `partSize`
// bytes, and the error report a decoder writes when one line of the
// second part is damaged.
struct ToolFiles {
  std::map<std::string, std::string> parts;  // "tool.7pl" or "tool.p01" -> text
  std::string errorReport;                   // TOOL.ERR

  static const ToolFiles& Get() {
    static const ToolFiles files = Make();
    return files;
  }

 private:
  static ToolFiles Make() {
    ToolFiles made;
    TempTree work;
    const fs::path zip = work.Path("TOOL.ZIP");
    fs::copy_file(sample_station::SamplePath("FILES/UTILS/TOOL.ZIP"), zip);
    fs::last_write_time(zip, kToolTime);
    work.MakeFolder("one");
    work.MakeFolder("many");
    work.MakeFolder("decode");
    const std::string engine = SEVENPLUS_PROGRAM;
    RunCommand({engine, "-y", "-Q", "-sb", "10000", zip.string(), work.Path("one") + "/"}, work.Root(), 60);
    RunCommand({engine, "-y", "-Q", "-sb", "1000", zip.string(), work.Path("many") + "/"}, work.Root(), 60);
    for (const std::string& name : work.List("one")) made.parts["one/" + name] = work.ReadFile("one/" + name);
    for (const std::string& name : work.List("many")) {
      std::string text = work.ReadFile("many/" + name);
      if (name == "tool.p02") {  // one line damaged beyond repair
        const std::size_t line = text.find('\n', text.find('\n') + 1) + 5;
        for (std::size_t i = line; i < line + 8; ++i) text[i] = text[i] == '!' ? '#' : '!';
      }
      work.WriteFile("decode/" + name, text);
    }
    RunCommand({engine, "-y", "-Q", "-k", "tool.p01"}, work.Path("decode"), 60);
    for (const std::string& name : work.List("decode"))
      if (name == "tool.err" || name == "TOOL.ERR") made.errorReport = work.ReadFile("decode/" + name);
    return made;
  }
};

std::function<std::string()> ToolPart(const std::string& name) {
  return [name] { return ToolFiles::Get().parts.at(name); };
}

// ---- the table -------------------------------------------------------------

// A window a step must show: on Windows found on the screen by its
// caption, its text read off a screenshot, and answered with a key. A
// message box is one line "<caption>: <text>" on standard error on POSIX; a
// report window (the station check) has no POSIX form.
struct Box {
  std::string caption, text;
  std::string key = "Return";      // what answers it
  bool isMessageBox = true;
};

// One run of a program, started as the host starts it: with the received
// message's path, then the next message id. Host paths are on drive C,
// which holds the station's KESTRUM folder.
struct Step {
  const Program* program;
  std::string messageAt;                  // where the message is put; "" for none
  std::function<std::string()> message;   // its bytes
  std::string arguments;                  // after the message's path, split on blanks
  std::string report;                     // the run report expected, "notes ids"; "" when not checked
  std::string written;                    // a file the run must write ("*.txt": some file of the folder); "" none
  Box box;                                // a box the run shows; none when its caption is empty
  int posixExitCode = 0;                  // the POSIX program's (the Windows one always ends with 0)
};

struct Row {
  std::string name;
  std::vector<Step> steps;
  // Prepares a fresh station before the first step (both sides alike).
  std::function<void(const Station&)> prepare = [](const Station&) {};
  // Checks a station after the last step (each side).
  std::function<void(const Station&)> check = [](const Station&) {};
  // Files whose bytes differ between the builds by design, by normalised path.
  std::set<std::string> notCompared = {};
};

const std::string kInbox = R"(C:\KESTRUM\mail\receive\N0CALL\)";
const std::string kBulls = R"(C:\KESTRUM\mail\bulls\)";
const std::string kIni = R"(C:\KESTRUM\servers\receive\Ostrel.ini)";

// The message of a step, received into the user's mail folder.
Step Mail(const std::string& name, std::function<std::string()> message, const std::string& id,
          const std::string& report, const std::string& written) {
  return {&kOstrel, kInbox + name, std::move(message), id, report, written, {}};
}
Step Bull(const std::string& name, std::function<std::string()> message, const std::string& id,
          const std::string& report, const std::string& written) {
  return {&kTamsel, kBulls + name, std::move(message), id, report, written, {}};
}

// The days (HexTime / 86400) of the clock-named messages in a folder.
std::vector<unsigned long> DaysOfMessages(const Station& station, const std::string& hostFolder) {
  std::vector<unsigned long> days;
  for (const std::string& path : station.Matching(hostFolder + "*.txt"))
    days.push_back(std::stoul(fs::path(path).stem().string(), nullptr, 16) / 86400);
  std::sort(days.begin(), days.end());
  return days;
}

void SetToolTime(const Station& station) {
  fs::last_write_time(station.Native(R"(C:\FILES\UTILS\TOOL.ZIP)"), kToolTime);
}

// Where the Windows station's archive checker finds the report it hands
// over (see tests/windows/canned_archive_checker.cpp): made by our POSIX
// checker from the same archive, so both stations' notes must agree.
constexpr char kCannedReportVariable[] = "KESTRUM_CANNED_ARCHIVE_REPORT";

std::vector<Row> Rows() {
  const std::string send = R"(C:\KESTRUM\mail\send\)";
  std::vector<Row> rows = {
      {"VersionInfo", {{&kOstrel, "", {}, "/info", "", R"(C:\KESTRUM\servers\receive\Ostrel.txt)", {}}}},
      {"PlainMessage", {Mail("plain.txt", Sample("plain.txt"), "KR0041", "0 0", kOstrel.report)}},
      {"AckRequest", {Mail("ack-request.txt", Sample("ack-request.txt"), "KR0041", "0 1", send + "*.txt")}},
      {"SevenPlusFile", {Mail("seven-plus-file.txt", Sample("seven-plus-file.txt"), "KR0041", "1 1",
                              R"(C:\KESTRUM\7decode\NOTES.TXT)")}},
      {"TamselInfo", {{&kTamsel, "", {}, "/info", "", R"(C:\KESTRUM\servers\bulls\Tamsel.txt)", {}}}},
      {"PlainBulletin", {Bull("bulletin-plain.txt", Sample("bulletin-plain.txt"), "KR0041", "0 0", kTamsel.report)}},
      {"SevenPlusBulletin", {Bull("bulletin-seven-plus.txt", Sample("bulletin-seven-plus.txt"), "KR0041", "1 0",
                                  R"(C:\KESTRUM\7decode\notes.txt)")}},
      {"DirectoryRequest", {Mail("reqdir.txt", Sample("reqdir.txt"), "KR0041", "0 1", send + "*.txt")}},
      {"TextFileRequest", {Mail("reqfil-text.txt", Sample("reqfil-text.txt"), "KR0041", "0 2", send + "*.txt")}},
  };

  // A binary file for a station far from here: 7PLUS parts dated over the
  // coming days under the daily part limit, and the count kept in send.bin.
  rows.push_back({"BinaryFileRequestUnderQuota",
                  {Mail("reqfil-binary.txt", Sample("reqfil-binary.txt"), "KR0041", "0 6", send + "*.txt")},
                  [](const Station& station) {
                    SetToolTime(station);
                    EXPECT_TRUE(station.ReplaceLine(kIni, "7plus part size", "7plus part size = 1000") &&
                                station.ReplaceLine(kIni, "daily part limit", "daily part limit = 2") &&
                                station.ReplaceLine(kIni, "spread hours", "spread hours = 0"));
                  },
                  [](const Station& station) {
                    // The reply and five parts: two parts and the reply
                    // today, two parts tomorrow, one the day after.
                    const std::vector<unsigned long> days = DaysOfMessages(station, R"(C:\KESTRUM\mail\send\)");
                    ASSERT_EQ(days.size(), 6u);
                    EXPECT_EQ(std::set<unsigned long>(days.begin(), days.end()).size(), 3u);
                    EXPECT_EQ(days.back() - days.front(), 2u);
                    EXPECT_TRUE(fs::is_regular_file(station.Native(R"(C:\KESTRUM\servers\receive\send.bin)")));
                  }});

  // A station's decoder found a file from here damaged and mailed its
  // error report back: the answer is a correction file.
  rows.push_back({"ErrorReportAnswered",
                  {Mail("error-report.txt",
                        PersonalMessage("7+ :TOOL.ERR", [] { return " go_text. TOOL.ERR\r\n" +
                                                                     ToolFiles::Get().errorReport +
                                                                     " stop_text.\r\n"; }),
                        "KR0041", "0 1", send + "*.srv")},
                  SetToolTime,
                  [](const Station& station) {
                    bool correction = false;
                    for (const std::string& path : station.Matching(R"(C:\KESTRUM\mail\send\*.srv)"))
                      correction = correction || ReadNative(path).find(" go_text. TOOL.COR") != std::string::npos;
                    EXPECT_TRUE(correction) << "no message carries TOOL.COR";
                  }});

  // A file in five parts, one line damaged: the last part brings a note and
  // a correction request; the correction file from the sender mends it.
  {
    Row damaged{"DamagedFileMended", {}};
    for (int part = 1; part <= 4; ++part) {
      const std::string name = "data.p0" + std::to_string(part);
      damaged.steps.push_back(Mail("part" + std::to_string(part) + ".txt",
                                   PersonalMessage("DATA.BIN", Vector("decode-corrupt-line/input/" + name)), "KR0041",
                                   "0 0", ""));
    }
    damaged.steps.push_back(Mail("part5.txt", PersonalMessage("DATA.BIN", Vector("decode-corrupt-line/input/data.p05")),
                                 "KR0041", "1 1", send + "*.txt"));
    damaged.steps.push_back(Mail("cor.txt", PersonalMessage("DATA.COR", Vector("apply-cor/input/data.cor")), "KR0042",
                                 "1 1", R"(C:\KESTRUM\7decode\DATA.BIN)"));
    damaged.check = [](const Station& station) {
      EXPECT_EQ(ReadNative(station.Native(R"(C:\KESTRUM\7decode\DATA.BIN)")),
                ReadNative(kVectors + "make-cor/input/src/data.bin"));
    };
    rows.push_back(damaged);
  }

  // The same damaged file in bulletins: Tamsel asks the bulletin's sender
  // for a correction file through the user's outgoing folder.
  {
    Row damaged{"TamselDamagedPart", {}};
    for (int part = 1; part <= 5; ++part) {
      const std::string name = "data.p0" + std::to_string(part);
      damaged.steps.push_back(Bull("bull" + std::to_string(part) + ".txt",
                                   Bulletin(Vector("decode-corrupt-line/input/" + name)), "KR0041",
                                   part < 5 ? "0 0" : "1 1", part < 5 ? "" : send + R"(N0CALL\*.txt)"));
    }
    rows.push_back(damaged);
  }

  // A ZIP archive arrives: the note lists its members, read by the archive
  // checker that the server starts hidden.
  rows.push_back({"ZipArchiveListed",
                  {Mail("zip.txt", PersonalMessage("TOOL.ZIP", ToolPart("one/tool.7pl")), "KR0041", "1 1",
                        R"(C:\KESTRUM\7decode\TOOL.ZIP)")},
                  [](const Station&) {},
                  [](const Station& station) {
                    bool listed = false;
                    for (const std::string& path : station.Matching(kInbox + "*.txt"))
                      listed = listed || ReadNative(path).find("TOOL.ZIP Contains the following") != std::string::npos;
                    EXPECT_TRUE(listed) << "no note lists TOOL.ZIP";
                  }});

  // Nowhere to put the answer: nothing is lost, the message stays.
  rows.push_back({"ReplyFolderUnwritable",
                  {{&kOstrel, kInbox + "ack-request.txt", Sample("ack-request.txt"), "KR0041", "0 0",
                    kInbox + "ack-request.txt", {"Bad File", R"(C:\KESTRUM\mail\send\)"}}},
                  [](const Station& station) {
                    const std::string folder = station.Native(R"(C:\KESTRUM\mail\send)");
                    fs::remove_all(folder);
                    WriteNative(folder, "not a folder\r\n");
                  }});

  // Boxes that wait for the operator.
  rows.push_back({"VersionBox", {{&kOstrel, "", {}, "", "", "", {"Ostrel Version", "2.2R (32Bit)"}}}});
  rows.push_back({"TamselVersionBox", {{&kTamsel, "", {}, "", "", "", {"Tamsel Version", "20.R (32Bit)"}}}});
  rows.push_back({"BadIniBox",
                  {{&kOstrel, kInbox + "ack-request.txt", Sample("ack-request.txt"), "KR0041", "0 1", send + "*.txt",
                    {"Bad INI file", "Wrong Config File Version"}}},
                  [](const Station& station) {
                    std::string ini = ReadNative(station.Native(kIni));
                    ini.erase(ini.find("[ignore]"));
                    WriteNative(station.Native(kIni), ini);
                  }});

  // The station check, run by the operator in the host's folder: on
  // Windows its report in a window, closed with Escape or Enter. The sample
  // station lacks only the archive checker: a problem on POSIX, whose
  // release brings one, a note on Windows, where it is the station's own;
  // the report names where the engine's DLL lies on Windows, which POSIX
  // has not.
  const Box ostrelCheck{"Ostrel station check: 0 problems", "SET-UP", "Escape", false};
  const Box tamselCheck{"Tamsel station check: 0 problems", "SET-UP", "Return", false};
  rows.push_back({"OstrelCheck",
                  {{&kOstrel, "", {}, "/check", "", R"(C:\KESTRUM\servers\receive\check.txt)", ostrelCheck, 1}},
                  [](const Station&) {}, [](const Station&) {}, {"C:/KESTRUM/servers/receive/check.txt"}});
  rows.push_back({"TamselCheck",
                  {{&kTamsel, "", {}, "/check", "", R"(C:\KESTRUM\servers\bulls\check.txt)", tamselCheck, 1}},
                  [](const Station&) {}, [](const Station&) {}, {"C:/KESTRUM/servers/bulls/check.txt"}});
  return rows;
}

// The POSIX program's clock; the Windows one runs on the machine's.
const char kPinnedClock[] = "2024-03-05 10:20:30";
constexpr int kWindowsTimeoutSeconds = 60;

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The program's command words after its name.
std::vector<std::string> Arguments(const Step& step) {
  std::vector<std::string> words;
  if (!step.messageAt.empty()) words.push_back(step.messageAt);
  for (const std::string& word : Words(step.arguments)) words.push_back(word);
  return words;
}

void Deliver(const Station& station, const Step& step) {
  if (step.messageAt.empty()) return;
  WriteNative(station.Native(step.messageAt), step.message());
}

// What a step must leave on its station, whichever build ran.
void CheckStep(const Step& step, const Station& station, const std::string& side) {
  if (!step.report.empty()) {
    EXPECT_EQ(station.Report(*step.program), step.report) << side << ": the run report";
  }
  if (!step.written.empty()) {
    EXPECT_FALSE(station.Matching(step.written).empty()) << side << ": no " << step.written;
  }
}

// Wine's own entries on drive C of a prefix; everything else there is the
// station's.
bool PrefixEntry(const std::string& name) {
  return name == "windows" || name == "users" || name == "ProgramData" || name.rfind("Program Files", 0) == 0;
}

// The archive checker each side runs: programs, not output.
bool ToolEntry(const std::string& key) { return key == "C:/KESTRUM/arvet.exe"; }

// A file named after the file-naming clock (hex seconds since 1980).
bool ClockNamed(const std::string& name) {
  static const std::regex clockName("[0-9a-f]{1,8}\\.[A-Za-z0-9]+");
  return std::regex_match(name, clockName);
}

// Takes out the date and time in the forms the servers write: "%2d Mon YYYY
// HH:MM" in logs, "HH:MM on D Mon YYYY" and "HH:MM - %2d Mon YYYY" in
// acknowledgements, "since HH:MM:SS" in the lock file.
std::string WithoutDates(std::string text) {
  static const std::string month = "(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)";
  static const std::regex forms[] = {
      std::regex("[ 0-9][0-9] " + month + " [0-9]{4} [0-9]{2}:[0-9]{2}"),
      std::regex("[0-9]{2}:[0-9]{2} (?:on|-) [ 0-9]?[0-9] " + month + " [0-9]{4}"),
      std::regex("since [0-9]{2}:[0-9]{2}:[0-9]{2}"),  // who holds the station's lock
  };
  for (const std::regex& form : forms) text = std::regex_replace(text, form, "<clock>");
  return text;
}

// The 7PLUS engine ends the lines it writes (parts, error reports,
// correction files) with LF in the POSIX build and with CR LF in the Windows
// build, as the engine's builds for each system always have; the servers
// copy those texts as they are. Within such a text (from its " go_7+." or
// " go_text." line through its stop line) CR LF counts as LF.
std::string WithEngineLineEnds(const std::string& text) {
  static const std::regex block(R"(( go_7\+\.| go_text\.)[\s\S]*?( stop_7\+\.| stop_text\.)[^\n]*\n)");
  std::string out;
  std::size_t done = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it) {
    out.append(text, done, it->position() - done);
    out += std::regex_replace(it->str(), std::regex("\r\n"), "\n");
    done = it->position() + it->length();
  }
  return out + text.substr(done);
}

// The step after which each file of a station first showed, by native path.
using Births = std::map<std::string, int>;

// Notes the files that showed during `step` (without Wine's own entries).
void NoteBirths(const std::string& driveC, int step, Births& births) {
  for (const fs::directory_entry& top : fs::directory_iterator(driveC)) {
    if (PrefixEntry(top.path().filename().string())) continue;
    births.emplace(top.path().string(), step);
    if (top.is_directory())
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path()))
        births.emplace(e.path().string(), step);
  }
}

// Every folder and file below a station's drive C (without Wine's own
// entries), by normalised path, with its normalised bytes. In each folder
// the n-th clock-named entry, by the step that made it and then by its
// normalised bytes, becomes "@clock-<n>.<ext>", so that the files a step
// made pair with the other run's by what they hold: the two builds' clocks
// differ, and whether the clock ticks during a run (a slow disk) decides
// which of two messages of one step takes the lower name. The days the
// names fall on are checked by the rows that date messages.
void Normalise(const fs::path& folder, const std::string& as, bool top, const Births& births,
               std::map<std::string, std::string>& out) {
  std::vector<std::tuple<int, std::string, unsigned long, std::string>> clockNamed;
  std::vector<std::string> others;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (top && PrefixEntry(name)) continue;
    if (ClockNamed(name)) {
      const auto born = births.find(e.path().string());
      const std::string bytes =
          fs::is_regular_file(e.path()) ? WithEngineLineEnds(WithoutDates(ReadNative(e.path().string()))) : "";
      clockNamed.emplace_back(born == births.end() ? 0 : born->second, bytes,
                              std::stoul(name.substr(0, name.find('.')), nullptr, 16), name);
    }
    else
      others.push_back(name);
  }
  std::sort(clockNamed.begin(), clockNamed.end());
  std::vector<std::pair<std::string, std::string>> named;  // (real, normalised)
  for (std::size_t i = 0; i < clockNamed.size(); ++i) {
    const std::string& name = std::get<3>(clockNamed[i]);
    named.emplace_back(name, "@clock-" + std::to_string(i + 1) + name.substr(name.find('.')));
  }
  for (const std::string& name : others) named.emplace_back(name, name);
  for (const auto& [real, normalised] : named) {
    const fs::path path = folder / real;
    const std::string key = as + "/" + normalised;
    if (ToolEntry(key)) continue;
    if (fs::is_directory(path)) {
      out[key + "/"] = "";
      Normalise(path, key, false, births, out);
    } else if (real == "send.bin") {
      // The quota record: the date of its day (year, day, month) is the
      // clock's; the counts after it must agree.
      std::string record = ReadNative(path);
      if (record.size() == 14) record.replace(0, 6, "<date>");
      out[key] = record;
    } else {
      out[key] = WithEngineLineEnds(WithoutDates(ReadNative(path)));
    }
  }
}

std::map<std::string, std::string> Normalised(const std::string& driveC, const Births& births) {
  std::map<std::string, std::string> files;
  Normalise(driveC, "C:", true, births, files);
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
// Not inherited: Wine's own processes outlive a run.
class PrefixLock {
 public:
  explicit PrefixLock(const std::string& prefix)
      : fd_(open((prefix + "/.kestrum-table.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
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

// Letters and digits of a text, in lower case: what OCR is trusted with.
std::string Letters(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Finds the box the Windows program shows (an X window named after its
// caption), reads its text from a screenshot of the display, and answers it
// with the Enter key. Returns what went wrong, empty when the box was right.
std::string AnswerBox(const Box& box, const std::string& rowName, const std::string& folder) {
  const std::string title = "^" + std::regex_replace(box.caption, std::regex(R"([.^$|()\[\]{}*+?\\])"), "\\$&") + "$";
  const ProgramRun found = RunCommand({"xdotool", "search", "--sync", "--onlyvisible", "--name", title}, folder, 30);
  if (found.timedOut || found.exitCode != 0) return "no window \"" + box.caption + "\" appeared";
  const std::string window = Words(found.standardError).at(0);

  // Where the box lies, for a screenshot of it alone, enlarged for OCR.
  const ProgramRun geometry = RunCommand({"xdotool", "getwindowgeometry", "--shell", window}, folder, 10);
  std::map<std::string, std::string> at;
  for (const std::string& line : Words(geometry.standardError))
    if (line.find('=') != std::string::npos) at[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  const char* kept = std::getenv("KESTRUM_SCREENSHOTS");
  const std::string shots = kept && *kept ? kept : folder + "/screenshots";
  fs::create_directories(shots);
  const std::string screen = shots + "/" + rowName + ".png", crop = shots + "/" + rowName + "-box.png";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn
  RunCommand({"import", "-window", "root", screen}, folder, 30);
  const bool small = std::atoi(at["WIDTH"].c_str()) < 400;  // a message box's few words
  RunCommand({"convert", screen, "-crop", at["WIDTH"] + "x" + at["HEIGHT"] + "+" + at["X"] + "+" + at["Y"], "+repage",
              "-resize", small ? "400%" : "200%", "-colorspace", "Gray", crop},
             folder, 30);
  const ProgramRun ocr = RunCommand({"tesseract", crop, "stdout"}, folder, 60);
  std::string problem;
  if (Letters(ocr.standardError).find(Letters(box.text)) == std::string::npos)
    problem = "the box \"" + box.caption + "\" reads \"" + ocr.standardError + "\", not \"" + box.text + "\" (" + screen + ")";

  RunCommand({"xdotool", "windowfocus", "--sync", window}, folder, 10);
  RunCommand({"xdotool", "key", box.key}, folder, 10);
  return problem;
}

class ProgramTable : public StationTest, public ::testing::WithParamInterface<Row> {
 protected:
  Station posix{tree.Root(), Side::Posix};
  Births posixBirths;

  void RunPosix() {
    const Row& row = GetParam();
    row.prepare(posix);
    if (row.name == "ZipArchiveListed") fs::copy_file(ARVET_PROGRAM, posix.Native(R"(C:\KESTRUM\arvet.exe)"));
    NoteBirths(posix.driveC, 0, posixBirths);
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      const Step& step = row.steps[i];
      Deliver(posix, step);
      ProgramRun run = RunProgram(step.program->posix, Arguments(step), tree.Root(),
                                  posix.Native(R"(C:\KESTRUM)"), kPinnedClock);
      EXPECT_EQ(run.exitCode, step.posixExitCode) << "POSIX " << step.program->name << ": " << run.standardError;
      if (step.box.isMessageBox && !step.box.caption.empty()) {
        EXPECT_NE(run.standardError.find(step.box.caption + ": " + step.box.text), std::string::npos)
            << run.standardError;
      }
      CheckStep(step, posix, "POSIX");
      NoteBirths(posix.driveC, static_cast<int>(i) + 1, posixBirths);
    }
    row.check(posix);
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
  const TempTree outside;  // neither station's

  // A fresh station on drive C of the prefix.
  const Row& row = GetParam();
  const Station station{windows.DriveC(), Side::Windows};
  for (const fs::directory_entry& e : fs::directory_iterator(station.driveC))
    if (!PrefixEntry(e.path().filename().string())) fs::remove_all(e.path());
  sample_station::LaySampleStation(station.driveC);
  row.prepare(station);
  if (row.name == "ZipArchiveListed") {
    // The stand-in checker hands over what our POSIX checker reports on the
    // same archive at the same host path.
    TempTree scratch;
    scratch.MakeFolder("KESTRUM/7decode");
    scratch.MakeFolder("KESTRUM/servers/receive");
    fs::copy_file(sample_station::SamplePath("FILES/UTILS/TOOL.ZIP"), scratch.Path("KESTRUM/7decode/TOOL.ZIP"));
    ProgramRun listed = RunProgram(ARVET_PROGRAM, {R"(C:\KESTRUM\7decode\TOOL.ZIP)", R"(C:\KESTRUM\servers\receive)"},
                                   scratch.Root(), scratch.Root(), "");
    ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
    const std::string canned = outside.Path("canned-arvet.rep");
    fs::copy_file(scratch.Path("KESTRUM/servers/receive/arvet.rep"), canned);
    std::string windowsPath = "Z:" + canned;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    setenv(kCannedReportVariable, windowsPath.c_str(), 1);
    fs::copy_file(windows.bin + "/canned_archive_checker.exe", station.Native(R"(C:\KESTRUM\arvet.exe)"));
  }

  Births births;
  NoteBirths(station.driveC, 0, births);
  for (std::size_t i = 0; i < row.steps.size(); ++i) {
    const Step& step = row.steps[i];
    Deliver(station, step);
    std::vector<std::string> words = windows.runner;
    words.push_back(windows.bin + "/" + step.program->name + ".exe");
    for (const std::string& word : Arguments(step)) words.push_back(word);
    const CommandRun started = StartCommand(words, station.Native(R"(C:\KESTRUM)"));
    if (!step.box.caption.empty()) {
      EXPECT_EQ(AnswerBox(step.box, row.name, outside.Root()), "");
    }
    const ProgramRun run = FinishCommand(started, kWindowsTimeoutSeconds);
    ASSERT_FALSE(run.timedOut) << step.program->name << ".exe did not end within " << kWindowsTimeoutSeconds
                               << " s (a message box waiting?)";
    ASSERT_NE(run.exitCode, 127) << "could not start " << windows.runner[0];
    ASSERT_EQ(run.exitCode, 0) << step.program->name << ".exe under Wine: " << run.standardError;
    CheckStep(step, station, "Windows");
    NoteBirths(station.driveC, static_cast<int>(i) + 1, births);
  }
  row.check(station);
  unsetenv(kCannedReportVariable);

  RunPosix();

  std::map<std::string, std::string> posixFiles = Normalised(tree.Root(), posixBirths),
                                     windowsFiles = Normalised(station.driveC, births);
  for (const std::string& path : row.notCompared) {
    EXPECT_TRUE(posixFiles.erase(path) && windowsFiles.erase(path)) << path << " on both stations";
  }
  // A record kept for the next run names the files it placed after each
  // side's own clock: it is compared by its name alone.
  for (auto* files : {&posixFiles, &windowsFiles})
    for (auto& [path, bytes] : *files)
      if (path.rfind("C:/KESTRUM/servers/work/", 0) == 0 && path.size() > 4 &&
          path.compare(path.size() - 4, 4, ".job") == 0)
        bytes.clear();
  const std::vector<std::string> differences = Differences(posixFiles, windowsFiles);
  std::string shown;
  for (std::size_t i = 0; i < differences.size() && i < 20; ++i) shown += "\n  " + differences[i];
  EXPECT_TRUE(differences.empty()) << "the stations differ after normalising:" << shown;
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
