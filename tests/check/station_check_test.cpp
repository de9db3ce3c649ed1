// The station check: a table of stations, each broken in one way, whose
// report must name what is wrong (and nothing else); the sample station
// checks clean in both languages; what is being received is read right;
// and the check writes nothing but its report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "common/hex_time.h"
#include "common/run_record.h"
#include "common/station_check/read_only_platform.h"
#include "common/text_util.h"
#include "ostrel/check/ostrel_check.h"
#include "platform/fake/faulty_platform.h"
#include "tamsel/check/tamsel_check.h"
#include "tests/station_fixture.h"

namespace {

enum class Program { Ostrel, Tamsel };

// The fake clock's time for every Station. The files that ReceivingNowTest dates back are touched
// to this same day and minute, so its reports say "Since 5 Mar 1998 14:07".
const LocalTime kNow{1998, 3, 5, 14, 7, 0};

// The report with its items' lines joined again, for finding sentences
// that the report wraps.
std::string Unwrapped(const std::string& text) {
  // Built char by char: each wrapped continuation is folded into the line before it, and every
  // other character is copied as it is.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line end followed by nine blanks starts a continuation line of a wrapped item. A line end
    // with fewer blanks stays a line end. At the last character, compare sees an empty rest and
    // does not match.
    if (text[i] == '\n' && text.compare(i + 1, 9, std::string(9, ' ')) == 0) {
      out += ' ';
      // Jumps to just before the first non-blank, so the loop's ++i lands on it. For example,
      // "foo\n         bar" becomes "foo bar".
      i = text.find_first_not_of(' ', i + 1) - 1;
      continue;
    }
    out += text[i];
  }
  return out;
}

// A copy of the sample station, installed as the operator's guide says (the
// archive checker in the host's folder), with drive C mapped onto it.
class Station {
 public:
  // Drive C is mapped onto root, so C:\KESTRUM is root/KESTRUM. The archive checker is written
  // into the host's folder after the sample is laid, and the clock is set before any check reads
  // it.
  explicit Station(const std::string& root) : root_(root), platform_({{'C', root}}) {
    sample_station::LaySampleStation(root);
    Write("KESTRUM/arvet.exe", "the archive checker");
    platform_.SetNow(kNow);
  }

  // Relative paths use "/" and are native paths under root, not C: paths.
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& content) const {
    // Parent folders are made first, so a write can start a folder the sample lacks, such as
    // KESTRUM/htmold.
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    // Binary mode keeps "\r\n" exactly as given. The temporary stream is flushed and closed at the
    // end of the statement.
    std::ofstream(Path(relative), std::ios::binary) << content;
  }
  std::string Read(const std::string& relative) const { return ReadNative(Path(relative)); }
  // Replaces text in a station file (written with "\n", stored with CR LF).
  void Edit(const std::string& relative, const std::string& from, const std::string& to) const {
    // Lf turns the stored CR LF into "\n", so `from` can be written with "\n". Only the first
    // match is replaced, and Crlf restores CR LF before the file is written back.
    std::string text = Lf(Read(relative));
    const std::size_t at = text.find(from);
    // A `from` that is not found fails the test and leaves the file as it was. Otherwise the case
    // would go on checking an unbroken station.
    ASSERT_NE(at, std::string::npos) << relative << ": " << from;
    text.replace(at, from.size(), to);
    Write(relative, Crlf(text));
  }
  // remove_all takes a file or a whole folder. A path that is not there removes nothing.
  void Remove(const std::string& relative) const { std::filesystem::remove_all(Path(relative)); }
  // Dates a file back, as if it had come long ago.
  void Age(const std::string& relative, const char* when) const {
    ASSERT_EQ(std::system(("touch -d '" + std::string(when) + "' '" + Path(relative) + "'").c_str()), 0);
  }

  // Runs the check in `folder` through `platform` (this station's, or one
  // wrapping it); the process's own folder is given back afterwards.
  CheckOutcome Check(Program program, Platform& platform, const std::string& folder = "C:\\KESTRUM",
                     const std::string& library = "") {
    // The current folder is saved before the platform is pointed at `folder`, so the next check or
    // station starts from the same place.
    const auto before = std::filesystem::current_path();
    // EXPECT rather than ASSERT, so the check still runs and its report shows in the failure
    // output.
    EXPECT_TRUE(platform.SetCurrentFolder(folder)) << folder;
    // `library` is handed on unchanged. It is empty except in the "no engine library" case.
    CheckOutcome outcome = program == Program::Ostrel ? CheckOstrelStation(platform, library)
                                                      : CheckTamselStation(platform, library);
    std::filesystem::current_path(before);
    return outcome;
  }
  // The plain form: no faults, started in C:\KESTRUM, no library.
  CheckOutcome Check(Program program) { return Check(program, platform_); }

  // Exposed so a test can wrap the fake in a FaultyPlatform or a ReadOnlyPlatform and read the
  // message boxes it recorded.
  FakePlatform& Os() { return platform_; }

 private:
  std::string root_;
  FakePlatform platform_;
};

// Gives each test a temporary tree in which every station gets its own numbered folder.
class StationCheckTest : public ::testing::Test {
 protected:
  std::unique_ptr<Station> NewStation() {
    // ++stations_ names the folders station1, station2 and so on, so each case in a table gets a
    // fresh copy of the sample and never sees another case's edits.
    return std::make_unique<Station>(tree.Path(Format("station%d", ++stations_)));
  }
  TempTree tree;

 private:
  int stations_ = 0;
};

// Paths relative to the station root, with "/" as Station::Path expects.
const std::string kIni = "KESTRUM/servers/receive/Ostrel.ini";
const std::string kEnglish = "KESTRUM/servers/receive/english.txt";
const std::string kCatalogue = "KESTRUM/servers/receive/dirc.txt";
const std::string kBbs = "KESTRUM/servers/receive/BBS.TXT";
const std::string kTamselIni = "KESTRUM/servers/bulls/Tamsel.ini";
// Ends in "/" so that a file name can be appended directly.
const std::string kExtract = "KESTRUM/7extract/";

// One broken station: `make` breaks it, and the report must contain `says` and count exactly
// `problems`.
struct Case {
  const char* name;
  std::function<void(Station&)> make;
  std::string says;  // what the report must say
  Program program = Program::Ostrel;
  // Compared for equality, so a case fails if the break also sets off any other problem.
  int problems = 1;  // all the report may count
  // Added to the FaultyPlatform that wraps the station's fake platform, so they affect only what
  // the check sees through it.
  std::vector<FaultyPlatform::Fault> faults = {};
  // The folder the check starts in. The "not in the host's folder" and "host folder of another
  // name" cases start elsewhere.
  std::string folder = "C:\\KESTRUM";
  std::string library = "";
};

TEST_F(StationCheckTest, EachProblemIsNamedWithItsMend) {
  using Op = FaultyPlatform::Op;
  // Each case breaks the sample station in exactly one way. The expected sentences carry the line
  // numbers that the sample's files have after the edit.
  const Case cases[] = {
      // Ostrel.ini
      {"no Ostrel.ini", [](Station& s) { s.Remove(kIni); }, "Ostrel.ini is missing."},
      {"another version", [](Station& s) { s.Edit(kIni, "version = 18", "version = 17"); },
       "is not of version 18: its first setting line is line 10 (\"version = 17\")."},
      {"limit out of range", [](Station& s) { s.Edit(kIni, "daily part limit = 10", "daily part limit = 25"); },
       "gives the daily part limit as 25 on line 37 (\"daily part limit = 25\"); it must be 1 to 10."},
      {"size no number", [](Station& s) { s.Edit(kIni, "text part size = 5000", "text part size = lots"); },
       "gives the text part size on line 33 (\"text part size = lots\"), which is not a number."},
      {"tiny text part", [](Station& s) { s.Edit(kIni, "text part size = 5000", "text part size = 40"); },
       "it must be at least 100."},
      {"part size out of range", [](Station& s) { s.Edit(kIni, "7plus part size = 10000", "7plus part size = 100"); },
       "gives the 7plus part size as 100"},
      {"negative binary size", [](Station& s) { s.Edit(kIni, "max binary size = 200000", "max binary size = -1"); },
       "gives the max binary size as -1"},
      {"flag of 2", [](Station& s) { s.Edit(kIni, "debug = 0", "debug = 2"); },
       "gives the debug as 2 on line 16 (\"debug = 2\"); only 1 switches it on."},
      {"flag without =", [](Station& s) { s.Edit(kIni, "spread hours = 1", "spread hours 1"); },
       "gives the spread hours on line 29 (\"spread hours 1\"), a line without \"=\"."},
      {"indented comment", [](Station& s) { s.Edit(kIni, "# Answer \"/ack\"", "  # Answer \"/ack\""); },
       "is a comment with blanks before its \"#\", so it counts as a setting line."},
      {"a value missing", [](Station& s) { s.Edit(kIni, "spread hours = 1\n", ""); },
       "holds only 6 of the 7 values that must come before its first section."},
      {"no [sizes]", [](Station& s) { s.Edit(kIni, "[sizes]", "[size]"); }, "has no section [sizes]."},
      {"[sizes] with a blank", [](Station& s) { s.Edit(kIni, "[sizes]", "[sizes] "); },
       "has no section [sizes] that runs find: line 31 (\"[sizes]\") has blanks around it"},
      {"sizes short", [](Station& s) { s.Edit(kIni, "max binary size = 200000\n", ""); },
       "holds only 3 of the 4 values of its section [sizes]."},
      {"no [ignore]", [](Station& s) { s.Edit(kIni, "[ignore]", "# no list"); }, "has no section [ignore]."},
      {"no language named", [](Station& s) { s.Edit(kIni, "language file = english.txt\n", ""); },
       "names no language file in its section [Lang]."},
      // The language file
      {"language file missing", [](Station& s) { s.Remove(kEnglish); },
       "english.txt named in Ostrel.ini is missing."},
      {"section missing", [](Station& s) { s.Edit(kEnglish, "[big]", "[large]"); }, "has no section [big]."},
      {"body short", [](Station& s) { s.Edit(kEnglish, "line = 73 and good luck!\n", ""); },
       "[how] says \"lines = 12\" (line 27 (\"lines = 12\")), but holds 11 lines after it."},
      {"body long", [](Station& s) { s.Edit(kEnglish, "lines = 2\nline = Sorry, the file you asked for is too", "lines = 1\nline = Sorry, the file you asked for is too"); },
       "The last body line is taken as the note"},
      {"label missing", [](Station& s) { s.Edit(kEnglish, "label = Request not understood\n", ""); },
       "[what] says \"lines = 2\""},
      {"umlaut", [](Station& s) { s.Edit(kEnglish, "73 and good luck!", "73 und Gl\xc3\xbc" "ck!"); },
       "holds a character outside plain ASCII (byte 195)."},
      {"line too long", [](Station& s) { s.Edit(kEnglish, "73 and good luck!", "73 and good luck!" + std::string(90, '!')); },
       "line 39, from its 100th character on, (\"!!!!!!!!!!!!!!!\") is the rest of a line longer than 99 characters.",
       Program::Ostrel, 2},
      // The catalogue and the htm folders
      {"no catalogue", [](Station& s) { s.Remove(kCatalogue); }, "dirc.txt is missing."},
      {"folder not there", [](Station& s) { s.Edit(kCatalogue, "&C:\\FILES\\UTILS", "&C:\\FILES\\TOOLS"); },
       "line 6 names the folder C:\\FILES\\TOOLS, which is not there."},
      {"file not there", [](Station& s) { s.Remove("FILES/TEXTS/BANDPLAN.TXT"); },
       "line 5 lists BANDPLAN.TXT, which is not in C:\\FILES\\TEXTS."},
      {"listed twice", [](Station& s) { s.Edit(kCatalogue, "TOOL.ZIP ", "README.TXT "); },
       "line 7 lists README.TXT again (first on line 4)."},
      {"name no request takes", [](Station& s) { s.Edit(kCatalogue, "TOOL.ZIP ", "CON.ZIP "); },
       "line 7 offers \"CON.ZIP\", a name no request can ask for."},
      {"folder without drive", [](Station& s) {
         // Drops only "C:", leaving a folder line with a path but no drive.
         s.Edit(kCatalogue, "&C:\\FILES\\UTILS", "&\\FILES\\UTILS");
       }, "names the folder \\FILES\\UTILS without its drive letter."},
      {"file before any folder", [](Station& s) { s.Edit(kCatalogue, "\n&C:\\FILES\\TEXTS", "\nNEWS.HTM x\n&C:\\FILES\\TEXTS"); },
       "line 3 lists NEWS.HTM before the first \"&\" folder line."},
      {"text after folder", [](Station& s) { s.Edit(kCatalogue, "&C:\\FILES\\UTILS", "&C:\\FILES\\UTILS  tools"); },
       "line 6 has blanks or text after the folder C:\\FILES\\UTILS."},
      {"two htm folders", [](Station& s) { s.Write("KESTRUM/htmold/NEWS.HTM", "old news"); },
       "NEWS.HTM lies in two htm folders"},
      {"too big for 7PLUS", [](Station& s) {
         // A 20000-byte file of zeros, listed in the catalogue before TOOL.ZIP.
         s.Write("FILES/UTILS/BIG.BIN", std::string(20000, '\0'));
         s.Edit(kCatalogue, "TOOL.ZIP ", "BIG.BIN a big file\nTOOL.ZIP ");
         // The 7plus part size is lowered to 213, which for this file pushes the part count past
         // the 255 parts the report names.
         s.Edit(kIni, "7plus part size = 10000", "7plus part size = 213");
       }, "lists BIG.BIN, a binary file of 20000 bytes: more than 255 7PLUS parts"},
      // BBS.TXT
      // A part of a callsign matches no BBS beside its own name: the BBS must be
      // the entry or an address below it.
      {"bbs too short", [](Station& s) { s.Write(kBbs, "N0BBS\r\nN0\r\n"); },
       "line 2 (\"N0\") can never match a BBS: a BBS address begins with the BBS's whole callsign."},
      {"bbs empty line", [](Station& s) { s.Write(kBbs, "N0BBS\r\n\r\n"); },
       "line 2 (\"\") can never match a BBS: it is empty."},
      {"bbs region", [](Station& s) { s.Write(kBbs, "#NE\r\n"); }, "(\"#NE\") can never match a BBS"},
      {"bbs 13 lines", [](Station& s) {
         // N1BBS to N13BBS: one line more than the 12 that are read.
         std::string list;
         for (int i = 1; i <= 13; ++i) list += Format("N%dBBS\r\n", i);
         s.Write(kBbs, list);
       }, "BBS.TXT holds 13 lines; only the first 12 are read."},
      // The station
      {"no $MYCALL", [](Station& s) { s.Edit("KESTRUM/PERSONAL.TXT", "$MYCALL = N0CALL-1\n", ""); },
       "PERSONAL.TXT has no \"$MYCALL\" line"},
      {"no PERSONAL.TXT", [](Station& s) { s.Remove("KESTRUM/PERSONAL.TXT"); }, "PERSONAL.TXT is missing"},
      {"no send folder", [](Station& s) { s.Remove("KESTRUM/mail/send"); },
       "The folder C:\\KESTRUM\\mail\\send is missing.", Program::Ostrel, 1},
      {"7decode a file", [](Station& s) { s.Remove("KESTRUM/7decode"); s.Write("KESTRUM/7decode", "x"); },
       "C:\\KESTRUM\\7decode is a file where the programs need a folder."},
      {"read-only mail folder", [](Station&) {},
       "The programs may not write into C:\\KESTRUM\\mail\\receive\\N0CALL", Program::Ostrel, 1,
       {{Op::WriteRights, "C:\\KESTRUM\\mail\\receive\\N0CALL\\", 0}}},
      {"no archive checker", [](Station& s) { s.Remove("KESTRUM/arvet.exe"); },
       "The archive checker C:\\KESTRUM\\arvet.exe is missing."},
      {"no engine library", [](Station&) {}, "The 7PLUS engine C:\\KESTRUM\\7plusdll.dll is not beside the program.",
       Program::Ostrel, 1, {}, "C:\\KESTRUM", "C:\\KESTRUM\\7plusdll.dll"},
      {"work folder a file", [](Station& s) { s.Write("KESTRUM/servers/work", "x"); },
       "C:\\KESTRUM\\servers\\work is a file where the programs need a folder. Effect: Every run of Ostrel "
       "and Tamsel stops at its start", Program::Tamsel},
      {"read-only work folder", [](Station& s) { std::filesystem::create_directories(s.Path("KESTRUM/servers/work")); },
       "The programs may not write into C:\\KESTRUM\\servers\\work", Program::Ostrel, 1,
       {{Op::WriteRights, "C:\\KESTRUM\\servers\\work", 0}}},
      {"work folder a link", [](Station& s) {
         // A file named like a work file is placed outside the station. The check must report the
         // link and not read what it leads to.
         s.Write("elsewhere/ostrel-0123456789abcdef.s1", "not the station's");
         // servers is made first, because the symlink can only be created inside an existing
         // folder.
         std::filesystem::create_directories(s.Path("KESTRUM/servers"));
         std::filesystem::create_directory_symlink(s.Path("elsewhere"), s.Path("KESTRUM/servers/work"));
       },
       "C:\\KESTRUM\\servers\\work is a link to another folder, where the work folder must be a real folder of "
       "the station. Effect: Every run of Ostrel and Tamsel stops at its start"},
      {"lock file a folder", [](Station& s) { s.Write("KESTRUM/servers.lck/x", ""); },
       "The station's lock file C:\\KESTRUM\\servers.lck is a folder."},
      {"not in the host's folder", [](Station& s) { s.Write("radio/x", ""); },
       "lies in no folder whose name starts with \"kestrum\".", Program::Ostrel, 1, {}, "C:\\radio"},
      {"host folder of another name", [](Station& s) {
         // With the host's folder renamed, the check is started in C:\KESTRUM32 and must say that
         // runs look for C:\KESTRUM.
         std::filesystem::rename(s.Path("KESTRUM"), s.Path("KESTRUM32"));
       }, "Runs take C:\\KESTRUM as the host's folder", Program::Ostrel, 1, {}, "C:\\KESTRUM32"},
      // Tamsel's own set-up
      {"no Tamsel.ini", [](Station& s) { s.Remove(kTamselIni); }, "Tamsel.ini is missing.", Program::Tamsel},
      {"Tamsel.ini comment first", [](Station& s) { s.Edit(kTamselIni, "debug = 0\n", "# debug\ndebug = 0\n"); },
       "line 1 (\"# debug\"), which gives debug, is a comment", Program::Tamsel},
      {"Tamsel flag of 2", [](Station& s) { s.Edit(kTamselIni, "keep bulletin = 0", "keep bulletin = 2"); },
       "which gives keep bulletin, gives 2; only 1 switches it on.", Program::Tamsel},
      {"human mode in lower case", [](Station& s) { s.Edit("KESTRUM/packet.ini", "FALSE", "true"); },
       "gives HUMAN_MODE as \"true\"", Program::Tamsel},
      {"Tamsel without callsign", [](Station& s) { s.Remove("KESTRUM/PERSONAL.TXT"); },
       "Tamsel's notes to you are addressed to nobody", Program::Tamsel},
      {"Tamsel send folder", [](Station& s) { s.Remove("KESTRUM/mail/send/N0CALL"); },
       "The folder C:\\KESTRUM\\mail\\send\\N0CALL is missing.", Program::Tamsel},
      // Now: what will never be used, or blocks a file
      {"metafile without index", [](Station& s) { s.Write(kExtract + "DATA.7MF", "bytes"); },
       "DATA.7MF has no index DATA.7IX beside it."},
      {"damaged index", [](Station& s) { s.Write(kExtract + "DATA.7MF", "bytes"); s.Write(kExtract + "DATA.7IX", "junk"); },
       "has an index DATA.7IX that can't be read."},
      {"index alone", [](Station& s) { s.Write(kExtract + "DATA.7IX", "junk"); },
       "is the index of a decode whose metafile DATA.7MF is gone."},
      {"correction alone", [](Station& s) { s.Write(kExtract + "DATA.COR", "x"); },
       "is a correction file for which no decode waits.", Program::Tamsel},
      {"part without header", [](Station& s) { s.Write(kExtract + "DATA.P01", "no header\r\n"); },
       "is no 7PLUS part the engine can read"},
      {"half-written message", [](Station& s) { s.Write("KESTRUM/mail/send/~$22300b84.txt", "P\r\n"); },
       "~$22300b84.txt is half written"},
      {"engine's temporary file", [](Station& s) { s.Write(kExtract + "DATA.7ix.new", ""); },
       "a run or the engine was writing when it was stopped."},
      {"parts folder left", [](Station& s) { s.Write("KESTRUM/servers/receive/kesp_7ps.001/a.p01", ""); },
       "kesp_7ps.001 is the parts folder of a file request that was stopped"},
      {"send.bin short", [](Station& s) { s.Write("KESTRUM/servers/receive/send.bin", "12345"); },
       "send.bin holds less than a whole record (14 bytes)."},
      {"send.bin counts", [](Station& s) {
         // The length is given explicitly because the bytes include zeros that would end a C
         // string. Fourteen bytes is exactly one record, the size the "send.bin short" case names.
         s.Write("KESTRUM/servers/receive/send.bin", std::string("\xce\x07\x00\x00\x05\x03\xff\xff\xff\xff\x00\x00\x00\x00", 14));
       }, "holds counts no run makes: -1 parts sent, 0 waiting."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh station per case keeps every case's break alone.
    std::unique_ptr<Station> station = NewStation();
    c.make(*station);
    // The faults act only through this wrapper. station->Os() still records the message boxes
    // checked below.
    FaultyPlatform platform(station->Os());
    for (const FaultyPlatform::Fault& fault : c.faults) platform.Add(fault);
    const CheckOutcome outcome = station->Check(c.program, platform, c.folder, c.library);
    // Unwrapped lets `says` span a line the report wrapped.
    EXPECT_NE(Unwrapped(outcome.text).find(c.says), std::string::npos) << outcome.text;
    EXPECT_EQ(outcome.problems, c.problems) << outcome.text;
    // The report is only required to be written when the check starts in the host's folder. The
    // cases started elsewhere are not held to it.
    if (c.folder == "C:\\KESTRUM") {
      EXPECT_TRUE(outcome.written);
    }
    // "\n%d problem" matches both "1 problem" and "2 problems", the count line at the report's
    // end.
    EXPECT_NE(outcome.text.find(Format("\n%d problem", c.problems)), std::string::npos);
    // The check must report in its text and never through a message box. The streamed first box is
    // read only when the expectation fails.
    EXPECT_TRUE(station->Os().messageBoxes.empty()) << station->Os().messageBoxes[0].text;
  }
}

// Nothing a stranger can put in the station holds the check: a pipe as
// the catalogue, a device as Ostrel.ini. Each reads as a file that can't
// be opened.
TEST_F(StationCheckTest, NoPipeOrDeviceHoldsTheCheck) {
  struct Put {
    const char* name;
    std::string file;
    std::function<void(const std::string&)> put;
    std::string says;
  };
  // Each case puts a non-file where the sample has a file. Only a part of the report is required:
  // the file's name, or that it is missing.
  const Put cases[] = {
      {"a pipe", kCatalogue, [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }, "dirc.txt"},
      {"a device", kIni, [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "Ostrel.ini is missing."},
  };
  for (const Put& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Station> station = NewStation();
    // The sample's file is removed first, because mkfifo and create_symlink both fail on a path
    // that already exists.
    station->Remove(c.file);
    c.put(station->Path(c.file));
    // Opening a pipe for reading blocks until a writer comes, so a check that opened it would
    // never return.
    const CheckOutcome outcome = station->Check(Program::Ostrel);
    EXPECT_TRUE(outcome.written);
    EXPECT_NE(Unwrapped(outcome.text).find(c.says), std::string::npos) << outcome.text;
  }
}

// The check stays inside the station: a file or folder written inside it
// that a link leads out of is neither read nor listed; a link that stays
// inside, and a path written outside (a catalogue folder on another drive),
// are read as ever.
TEST_F(StationCheckTest, TheCheckDoesNotFollowLinksOutOfTheStation) {
  // One station holds two links that lead out of it and one that stays inside.
  std::unique_ptr<Station> station = NewStation();
  station->Write("outside/DATA.P01", "elsewhere");
  station->Write("KESTRUM/7extract/OWN.P01", "inside");
  // A part file inside 7extract that leads outside must not open.
  std::filesystem::create_symlink(station->Path("outside/DATA.P01"), station->Path(kExtract + "DATA.P01"));
  // A link from SAME.P01 to OWN.P01 stays inside the station, so it must open.
  std::filesystem::create_symlink(station->Path(kExtract + "OWN.P01"), station->Path(kExtract + "SAME.P01"));
  // A folder link that leads out must list as empty.
  std::filesystem::create_directory_symlink(station->Path("outside"), station->Path("KESTRUM/htmout"));
  // The checking platform wraps the station's fake platform, and KeepInside sets the boundary its
  // reads may not leave.
  ReadOnlyPlatform check(station->Os());
  check.KeepInside("C:\\KESTRUM");
  EXPECT_EQ(check.Open("C:\\KESTRUM\\7extract\\DATA.P01", FileMode::Read), nullptr);
  EXPECT_TRUE(check.ListFolder("C:\\KESTRUM\\htmout", "*").empty());
  EXPECT_NE(check.Open("C:\\KESTRUM\\7extract\\SAME.P01", FileMode::Read), nullptr);
  // A path written outside is not a link, so it is read and listed as usual. The listing holds the
  // one file DATA.P01.
  EXPECT_NE(check.Open("C:\\outside\\DATA.P01", FileMode::Read), nullptr);
  EXPECT_EQ(check.ListFolder("C:\\outside", "*").size(), 1u);
}

// The sample station as shipped, in either language, and what its report
// looks like.
TEST_F(StationCheckTest, TheSampleStationChecksClean) {
  // Each language is checked on its own fresh station, and both programs are checked on each.
  for (const char* language : {"english.txt", "german.txt"}) {
    std::unique_ptr<Station> station = NewStation();
    station->Edit(kIni, "language file = english.txt", std::string("language file = ") + language);
    for (Program program : {Program::Ostrel, Program::Tamsel}) {
      const CheckOutcome outcome = station->Check(program);
      EXPECT_EQ(outcome.problems, 0) << outcome.text;
      // The last 12 characters are the line end, "0 problems" (10 characters) and the final line
      // end.
      EXPECT_EQ(outcome.text.substr(outcome.text.size() - 12), "\n0 problems\n");
      // Each program writes its report to its own folder: receive for Ostrel, bulls for Tamsel.
      const std::string written = station->Read(program == Program::Ostrel ? "KESTRUM/servers/receive/check.txt"
                                                                            : "KESTRUM/servers/bulls/check.txt");
      // The file on disk has CR LF, while the returned text has "\n".
      EXPECT_EQ(written, Crlf(outcome.text));
    }
    // The Ostrel report is fetched again to look for the language file's line and the two
    // headings.
    const std::string report = station->Check(Program::Ostrel).text;
    EXPECT_NE(Unwrapped(report).find(std::string("The language file C:\\KESTRUM\\servers\\receive\\") + language +
                          " has every section and line the replies use."),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nSET-UP\n"), std::string::npos);
    EXPECT_NE(report.find("\nNOW\n"), std::string::npos);
  }
}

// Files being received, read from what runs with the real engine leave in
// 7extract: a file with a part missing, a damaged file waiting for its
// correction, and how long ago each began.
class ReceivingNowTest : public StationTest {
 protected:
  // The current folder is saved because runs with the real engine move the process. The real
  // engine is chosen before any run, and the archive checker is written so the check counts no
  // problem for it.
  ReceivingNowTest() : folder_(std::filesystem::current_path()) {
    engineInUse = &realEngine;
    Write("arvet.exe", "the archive checker");
  }
  // Runs with the real engine move the process into the station's folders.
  ~ReceivingNowTest() override { std::filesystem::current_path(folder_); }
  // The parts of a file of `size` bytes, as the sender's engine makes them.
  std::map<std::string, std::string> Parts(const std::string& name, std::size_t size) {
    // The bytes are filled with the pattern i*7 % 251, so the content is not all zeros. For
    // example, i=36 gives 252 % 251 = 1.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    tree.WriteFile("remote/" + name, bytes);
    // The sender's 7PLUS program is run in a scratch folder "remote". It must exit with 0.
    EXPECT_EQ(std::system(("cd " + tree.Path("remote") + " && " SEVENPLUS_PROGRAM " -y -Q -sb 1000 " + name +
                           " >/dev/null").c_str()),
              0);
    std::map<std::string, std::string> parts;
    // Every file but the source and 7plus.out is taken as a part, keyed by the name the program
    // gave it, such as "data.p01".
    for (const std::string& file : tree.List("remote"))
      if (file != name && file != "7plus.out") parts[file] = tree.ReadFile("remote/" + file);
    // The scratch folder is removed so the next call starts empty. Otherwise a second
    // Parts("data.bin", ...) would pick up the first call's parts.
    std::filesystem::remove_all(tree.Path("remote"));
    return parts;
  }
  void Deliver(const std::string& from, const std::string& part) {
    // The message lines are "P", N0CALL, the sender, "N9XYZ.#NE", "File" and then the part. The
    // sender and its BBS reappear in the report as N1ABC@N9XYZ.#NE.
    RunOstrel(Receive("m.txt", "P\nN0CALL\n" + from + "\nN9XYZ.#NE\nFile\n" + Lf(part)) + " KR0041");
  }
  CheckOutcome Check() {
    // Started in the host's folder with no library, like a plain run of the check.
    EXPECT_TRUE(platform.SetCurrentFolder("C:\\KESTRUM"));
    return CheckOstrelStation(platform, "");
  }

 private:
  std::filesystem::path folder_;
};

TEST_F(ReceivingNowTest, WaitingDecodesWithTheirSendersAndParts) {
  // 2500 bytes makes 4 parts, which is asserted. Only parts 1 and 3 are delivered, so the report
  // must name 2 and 4 as missing.
  std::map<std::string, std::string> parts = Parts("data.bin", 2500);
  ASSERT_EQ(parts.size(), 4u);
  Deliver("N1ABC", parts["data.p01"]);
  Deliver("N1ABC", parts["data.p03"]);

  std::map<std::string, std::string> other = Parts("tool.dat", 2500);
  std::string damaged = other["tool.p02"];
  // The offset just past the second line end of tool.p02, where its third line starts.
  const std::size_t line = damaged.find('\n', damaged.find('\n') + 1) + 1;
  // Six characters, 10 into that line, are overwritten. All 4 parts then arrive and the decode
  // waits for a correction, reported as 1 line missing in part 2 of 4.
  damaged.replace(line + 10, 6, "XXXXXX");
  for (const std::string& part : {other["tool.p01"], damaged, other["tool.p03"], other["tool.p04"]})
    Deliver("N2DEF", part);
  // The metafile shows that the engine kept a decode waiting.
  ASSERT_TRUE(Has("7extract/TOOL.7mf")) << ::testing::PrintToString(Files("7extract"));
  // Every 7extract file is dated to 5 Mar 1998 14:07, the "Since" time the report must print.
  for (const std::string& name : Files("7extract"))
    ASSERT_EQ(std::system(("touch -d '1998-03-05 14:07' " + Native("7extract/" + name)).c_str()), 0);

  CheckOutcome outcome = Check();
  EXPECT_EQ(outcome.problems, 0) << outcome.text;
  std::string text = Unwrapped(outcome.text);
  EXPECT_NE(text.find("data.bin (DATA), 2500 bytes, from N1ABC@N9XYZ.#NE: parts 1, 3 of 4 here, parts 2, "
                      "4 missing. Since 5 Mar 1998 14:07."),
            std::string::npos)
      << outcome.text;
  EXPECT_NE(text.find("tool.dat (TOOL), 2500 bytes, from N2DEF: waits for a correction file. 1 line is "
                      "missing, in part 2 of 4; the rest is here."),
            std::string::npos)
      << outcome.text;

  // A month later nothing has come: both are given up for lost.
  platform.SetNow({1998, 4, 10, 9, 0, 0});
  // From 5 Mar 14:07 to 10 Apr 09:00 is 35 days and 18 h 53 min, shown as 35 whole days. Both
  // decodes count as problems.
  outcome = Check();
  EXPECT_EQ(outcome.problems, 2) << outcome.text;
  text = Unwrapped(outcome.text);
  EXPECT_NE(text.find("Nothing has come for data.bin for 35 days (since 5 Mar 1998 14:07)."), std::string::npos)
      << outcome.text;
  // The address comes from the sender and BBS lines that Deliver wrote.
  EXPECT_NE(text.find("Ask N1ABC@N9XYZ.#NE for the missing parts"), std::string::npos);
}

TEST_F(ReceivingNowTest, PartsThatNeverMakeAFile) {
  std::map<std::string, std::string> first = Parts("data.bin", 2500);
  // A second, different data.bin of 1500 bytes, whose parts carry the same name DATA.
  std::map<std::string, std::string> second = Parts("data.bin", 1500);
  Write("7extract/DATA.P01", first["data.p01"]);
  // Part 1 of the first file and part 2 of the second now sit together under DATA.
  Write("7extract/DATA.P02", second["data.p02"]);
  CheckOutcome outcome = Check();
  EXPECT_NE(Unwrapped(outcome.text).find("Parts of two different files wait in 7extract under the name DATA: "
                              "DATA.BIN (2500 bytes) and DATA.BIN (1500 bytes)."),
            std::string::npos)
      << outcome.text;
  // p02 is replaced with the first file's part and parts 3 and 4 are added, so all four match. The
  // decode was still never made, and that is the single problem.
  Write("7extract/DATA.P02", first["data.p02"]);
  Write("7extract/DATA.P03", first["data.p03"]);
  Write("7extract/DATA.P04", first["data.p04"]);
  outcome = Check();
  EXPECT_NE(Unwrapped(outcome.text).find("All 4 parts of DATA.BIN (DATA) are in 7extract, but the file was not put"),
            std::string::npos)
      << outcome.text;
  EXPECT_EQ(outcome.problems, 1);
}

TEST_F(ReceivingNowTest, QuotaErrorReportsAndKeptFiles) {
  // Yesterday: 10 sent, 25 waiting; today 10 more go, 15 wait for two days.
  Write("servers/receive/send.bin", std::string("\xce\x07\x00\x00\x04\x03\x0a\x00\x00\x00\x19\x00\x00\x00", 14));
  // Named by its time, 7 Mar 03:00. Of the two messages, only this one is reported as dated for
  // later.
  Write("mail/send/" + HexName(HexTimeOf({1998, 3, 7, 3, 0, 0})) + ".txt", "P\r\n");
  Write("mail/send/" + HexName(HexTimeOf({1998, 3, 5, 9, 0, 0})) + ".txt", "P\r\n");
  // An error report about TOOL.ZIP, which the report must name.
  Write("7extract/REPORT.ERR", " go_text. REPORT.ERR\r\n7PLUS error report: TOOL.ZIP 08A 3262\r\n");
  // An unrelated kept file of 4 bytes, listed with its size.
  Write("7extract/NOTES.TXT", "kept");
  const std::string text = Unwrapped(Check().text);
  EXPECT_NE(text.find("Today's part quota: 10 parts sent today, 15 waiting for later days, at most 10 a "
                      "day; the last waiting part goes out on 7 Mar 1998."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("dated for later: 1, the last for 7 Mar 1998 03:00."), std::string::npos) << text;
  EXPECT_NE(text.find("REPORT.ERR about TOOL.ZIP"), std::string::npos) << text;
  EXPECT_NE(text.find("NOTES.TXT, 4 bytes"), std::string::npos) << text;
}

// The work folder after runs were cut short: a record whose message waits
// to be run again, one whose message is gone, and files of runs that ended.
// None is a problem, and the check says what the next run does about each;
// after that run nothing is left to say.
TEST_F(ReceivingNowTest, WhatRunsCutShortLeftInTheWorkFolder) {
  // The work folder is made before any record is begun in it.
  const std::string work = "C:\\KESTRUM\\servers\\work";
  tree.MakeFolder("KESTRUM/servers/work");
  const std::string waiting = Receive("waiting.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHello\n/ack\n");
  const std::string gone = Receive("gone.txt", "P\nN0CALL\nN2XYZ\nN9XYZ\nOther\n/ack\n");
  // One record per program: Ostrel's for a message that stays, and Tamsel's for one that is
  // removed below.
  for (const auto& [program, message] : {std::pair{"ostrel", waiting}, std::pair{"tamsel", gone}}) {
    RunRecord record;
    ASSERT_TRUE(record.Begin(platform, work, program, message, {"KR0001"}));
    // WorkPath(1) is a full C: path under `work`. Cutting off `work` and its backslash gives the
    // name relative to servers/work.
    Write("servers/work/" + record.WorkPath(1).substr(work.size() + 1), "a message under way");
  }
  // Tamsel's record now points to a message that is gone.
  std::filesystem::remove(Native("mail/receive/N0CALL/gone.txt"));
  // Two stray files, which the report counts as "2 files" left by runs that ended. The records'
  // own work files are not in that count.
  Write("servers/work/~$send.bin", "half");
  Write("servers/work/single.s2", "a note under way");
  // Everything in the work folder is dated to the "Since" time the report prints.
  for (const std::string& name : Files("servers/work"))
    ASSERT_EQ(std::system(("touch -d '1998-03-05 14:07' '" + Native("servers/work/" + name) + "'").c_str()), 0);

  CheckOutcome outcome = Check();
  EXPECT_EQ(outcome.problems, 0) << outcome.text;
  const std::string text = Unwrapped(outcome.text);
  EXPECT_NE(text.find("A run of Ostrel for the message " + waiting +
                      " was cut short; the message waits to be run again, and that run finishes the job, "
                      "once. Since 5 Mar 1998 14:07."),
            std::string::npos)
      << outcome.text;
  EXPECT_NE(text.find("A run of Tamsel for the bulletin C:\\KESTRUM\\mail\\receive\\N0CALL\\gone.txt was "
                      "cut short, and the message is gone or has changed since: its record in " + work +
                      " will be cleared by the next run of Ostrel or Tamsel"),
            std::string::npos)
      << outcome.text;
  // The records' own work files go with them.
  EXPECT_NE(text.find("2 files in " + work + " were left by runs that ended: nothing uses them, and the "
                      "next run of Ostrel or Tamsel clears them."),
            std::string::npos)
      << outcome.text;

  // Running the waiting message again must finish its job and clear the whole work folder, both
  // records and strays alike.
  RunOstrel(waiting + " KR0041");
  EXPECT_TRUE(Files("servers/work").empty()) << ::testing::PrintToString(Files("servers/work"));
  outcome = Check();
  EXPECT_EQ(outcome.problems, 0) << outcome.text;
  EXPECT_EQ(outcome.text.find("cut short"), std::string::npos) << outcome.text;
  EXPECT_EQ(outcome.text.find("left by runs"), std::string::npos) << outcome.text;
}

// The check reads a station in the middle of its work and changes nothing
// in it but its report; a run that holds the station is only mentioned.
TEST_F(ReceivingNowTest, WritesNothingButItsReport) {
  // A station in the middle of its work: one part of a decode delivered, and send.bin holding its
  // counts.
  std::map<std::string, std::string> parts = Parts("data.bin", 2500);
  Deliver("N1ABC", parts["data.p01"]);
  Write("servers/receive/send.bin", std::string("\xce\x07\x00\x00\x04\x03\x0a\x00\x00\x00\x19\x00\x00\x00", 14));
  // Maps every path under the tree root to its content (regular files only) and its modification
  // time, so any write by the check shows up as a difference.
  auto snapshot = [this] {
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root()))
      files[entry.path().string()] = {entry.is_regular_file() ? ReadNative(entry.path().string()) : "",
                                      std::filesystem::last_write_time(entry.path())};
    return files;
  };
  // The record of the run that holds the station, as far as it has come.
  RunRecord record;
  // A Tamsel record that has begun and been synced to disk, as a run still at work would leave it.
  ASSERT_TRUE(record.Begin(platform, "C:\\KESTRUM\\servers\\work", "tamsel",
                           Receive("b.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHello\n"), {"KR0042"}));
  ASSERT_TRUE(record.Sync());
  // The station's lock is taken, and `held` stays in scope through the check, so the check finds
  // the station held.
  const LockAttempt held = platform.TryLock("C:\\KESTRUM\\servers.lck");
  // Taken after the lock, so the lock file is part of the baseline.
  const auto withLock = snapshot();
  const CheckOutcome outcome = Check();
  EXPECT_NE(outcome.text.find("A run of Ostrel or Tamsel holds the station now"), std::string::npos);
  EXPECT_NE(Unwrapped(outcome.text).find("A run holds the station now: if it is this one, it is still at work."),
            std::string::npos)
      << outcome.text;
  EXPECT_EQ(outcome.problems, 0) << outcome.text;
  auto after = snapshot();
  // Only the report and the receive folder's time may differ. Every other file's content and time
  // must be unchanged.
  after.erase(Native("servers/receive/check.txt"));
  after.erase(Native("servers/receive"));  // its time changed with the report
  auto expected = withLock;
  expected.erase(Native("servers/receive"));
  EXPECT_TRUE(after == expected);
  EXPECT_TRUE(platform.messageBoxes.empty());
}

}  // namespace
