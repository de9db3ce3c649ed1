// Behaviour beyond the reference cases: names from remote stations,
// part sizes, damaged and truncated input, calls that must not influence
// each other, and names handed over in another letter case.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "src/codec.h"
#include "src/engine.h"
#include "src/names.h"
#include "file_name_rule.h"
#include "test_support.h"

namespace sevenplus_test {
namespace {

class Engine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseUtc(); }
  fs::path Dir() const { return tmp_.path(); }
  int Run(const std::string& cmdline) { return RunIn(Dir(), cmdline); }
  std::string Read(const std::string& rel) const { return ReadAll(Dir() / rel); }
  void Write(const std::string& rel, const std::string& data) { WriteAll(Dir() / rel, data); }

 private:
  TempDir tmp_;
};

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Gives a marked line new text in positions 0..61 and fresh checksums, as
// a sender could.
std::string Remark(const std::string& line, std::string text) {
  text.resize(62, '/');
  char buf[69];
  std::memcpy(buf, text.data(), 62);
  sevenplus::FinishMarkedLine(buf, static_cast<unsigned char>(line[65]));
  return std::string(buf, 69);
}

// The name a received file claims travels in the long-name line; whatever
// it says, the engine writes only a plain name into its own folder, and
// the success line names the file written. A comma is kept, as in any
// station's engine; only "', " would end the name in the success line.
TEST_F(Engine, HostileLongNamesStayInTheWorkingFolder) {
  struct Row {
    const char* claimed;
    const char* written;
  };
  const Row rows[] = {
      {"/../escape.txt/", "notes.txt"},  // the name ends at the second '/': ".."
      {"/..\\escape.txt/", "notes.txt"},
      {"/c:evil.txt/", "notes.txt"},
      {"/CON/", "notes.txt"},
      {"/nul.txt/", "notes.txt"},
      {"/Lpt1/", "notes.txt"},
      {"/7plus.out/", "notes.txt"},
      {"/notes.err/", "_notes.err"},  // one of the decode's own files
      {"/other.P02/", "_other.P02"},  // what another decode keeps waiting here
      {"/other.7mf/", "_other.7mf"},
      {"/other.P02/", "_other.P02"},  // what another decode keeps waiting here
      {"/other.7mf/", "_other.7mf"},
      {"/ok name.txt/", "ok name.txt"},
      {"/ab,c.txt/", "ab,c.txt"},
      {"/Report, final draft.pdf/", "Report, final draft.pdf"},
      {"/it', s.txt/", "notes.txt"},
      {"/-rf.txt/", "notes.txt"},
      {"/.profile/", "notes.txt"},
      {"/notes.txt./", "notes.txt"},
      {"/notes.txt /", "notes.txt"},
      {"/ notes.txt/", "notes.txt"},
      {"/CONIN$.txt/", "notes.txt"},
  };
  const std::string body = RandomBytes(300, 1);
  Write("src/notes.txt", body);
  ASSERT_EQ(RunIn(Dir() / "src", "-y -Q notes.txt"), 0);
  const auto part = Lines(Read("src/notes.7pl"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.claimed);
    TempDir t;
    auto lines = part;
    lines[1] = Remark(lines[1], row.claimed);
    WriteAll(t.path() / "in" / "notes.7pl", Join(lines));
    ASSERT_EQ(RunIn(t.path() / "in", "-k -Q notes"), 0);
    EXPECT_EQ(FilesBelow(t.path()), (std::set<std::string>{"in/7plus.out", std::string("in/") + row.written}));
    EXPECT_TRUE(ReadAll(t.path() / "in" / row.written) == body);
    EXPECT_EQ(SuccessLines(ReadAll(t.path() / "in" / "7plus.out")),
              (std::multiset<std::string>{std::string("Decoding successful! '") + row.written + "', 300 bytes."}));
  }
}

// The name the engine makes up for a refused one always passes the rule,
// and a name that passes is kept as it is.
TEST(SafeFileName, AlwaysPassesTheRule) {
  const std::pair<const char*, const char*> rows[] = {
      {"ok name.txt", "ok name.txt"},
      {"ab,c.txt", "ab,c.txt"},
      {"it', s', x.txt", "it_, s_, x.txt"},
      {"-x", "_-x"},
      {".x", "_.x"},
      {" x", "_ x"},
      {"x.", "x_"},
      {"x. .", "x___"},
      {"...", "___"},
      {"", "_"},
      {"con", "_con"},
      {"lpt1.", "lpt1_"},
      {"CONIN$.txt", "_CONIN$.txt"},
      {"7PLUS.OUT", "_7PLUS.OUT"},
      {"a\tb", "a_b"},
      {"a/b\\c:d|e", "a_b_c_d_e"},
  };
  for (const auto& [given, safe] : rows) {
    SCOPED_TRACE(given);
    EXPECT_EQ(sevenplus::SafeFileName(given), safe);
    EXPECT_TRUE(kestrum::IsPlainFileName(sevenplus::SafeFileName(given), kestrum::NameUse::Decoded));
  }
}

// Without a usable long name the file is named after the header's 8.3 name
// in lower case; one the rule refuses is made safe, and a file already
// bearing the refused name is left alone.
TEST_F(Engine, UnsafeHeaderNamesGetASafeName) {
  struct Row {
    const char* header;  // 12 columns
    const char* refused;
    const char* written;
  };
  const Row rows[] = {
      {"CON         ", "con", "_con"},
      {"CONIN$      ", "conin$", "_conin$"},
      {"AB,C.TXT    ", nullptr, "ab,c.txt"},  // a comma is kept
      {"-X.TXT      ", "-x.txt", "_-x.txt"},
      {".X          ", ".x", "_.x"},
      {"X.          ", "x.", "x_"},
      {"7PLUS.OUT   ", nullptr, "_7plus.out"},
      {"X.ERR       ", nullptr, "_x.err"},  // the decode's own error report
  };
  const std::string body = RandomBytes(100, 2);
  Write("x.bin", body);
  ASSERT_EQ(Run("-y -Q x.bin"), 0);
  const auto part = Lines(Read("x.7pl"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    TempDir t;
    auto lines = part;
    std::string head = lines[0];
    head.replace(19, 12, row.header);
    lines[0] = Remark(lines[0], head.substr(0, 62));
    lines[1] = Remark(lines[1], "");  // damaged long-name line: the header's name is used
    lines[1][3] ^= 1;
    WriteAll(t.path() / "x.7pl", Join(lines));
    std::set<std::string> want{"7plus.out", row.written};
    if (row.refused) {
      WriteAll(t.path() / row.refused, "keep");
      want.insert(row.refused);
    }
    ASSERT_EQ(RunIn(t.path(), "-k -Q x"), 0);
    EXPECT_EQ(FilesBelow(t.path()), want);
    EXPECT_TRUE(ReadAll(t.path() / row.written) == body);
    if (row.refused) {
      EXPECT_EQ(ReadAll(t.path() / row.refused), "keep");
    }
    EXPECT_EQ(SuccessLines(ReadAll(t.path() / "7plus.out")),
              (std::multiset<std::string>{std::string("Decoding successful! '") + row.written + "', 100 bytes."}));
  }
}

// -sb gives bytes per part file; values no part can be made of fall back
// to the default size, and very large ones are capped.
TEST_F(Engine, PartSizeSwitchIsKeptInRange) {
  struct Row {
    const char* sb;
    std::size_t size;
    int parts;
    const char* lppField;  // lines per part, as the header gives it
  };
  const Row rows[] = {
      {"0", 20000, 3, "08A"},       // default: 138 lines of 62 bytes
      {"141", 20000, 3, "08A"},
      {"212", 20000, 3, "08A"},
      {"213", 620, 10, "001"},      // the smallest workable part: one line
      {"36000", 100000, 4, "1F9"},  // 505 lines
      {"60000", 100000, 4, "1F9"},  // capped at 36000, not taken as a part count
      {"999999999999", 100000, 4, "1F9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sb);
    TempDir t;
    WriteAll(t.path() / "f.bin", RandomBytes(row.size, 3));
    fs::create_directories(t.path() / "out");
    ASSERT_EQ(RunIn(t.path(), std::string("-y -Q -sb ") + row.sb + " f.bin out/"), 0);
    auto files = FilesBelow(t.path() / "out");
    ASSERT_EQ(files.size(), static_cast<std::size_t>(row.parts));
    std::string first = ReadAll(t.path() / "out" / *files.begin());
    EXPECT_EQ(first.substr(45, 3), row.lppField);
    EXPECT_EQ(RunIn(t.path() / "out", "-k -Q f"), 0);
    EXPECT_TRUE(ReadAll(t.path() / "out" / "f.bin") == ReadAll(t.path() / "f.bin"));
  }
}

// Headers from outside are checked before anything is written.
TEST_F(Engine, ImplausibleHeadersAreRefused) {
  Write("x.bin", RandomBytes(1000, 4));
  ASSERT_EQ(Run("-y -Q x.bin"), 0);
  const auto part = Lines(Read("x.7pl"));
  struct Row {
    int column;
    const char* text;
  };
  const Row rows[] = {
      {32, "9999999"},  // bigger than 255 parts of 512 lines
      {32, "0000000"},  // empty
      {32, "0099999"},  // does not fit one part of 17 lines
      {45, "201"},      // more than 512 lines per part
      {45, "000"},
      {8, "000"},       // part 0
      {15, "000"},      // no parts
      {8, "002"},       // part 2 of 1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TempDir t;
    auto lines = part;
    std::string head = lines[0].substr(0, 62);
    head.replace(static_cast<std::size_t>(row.column), std::strlen(row.text), row.text);
    lines[0] = Remark(lines[0], head);
    WriteAll(t.path() / "x.7pl", Join(lines));
    EXPECT_EQ(RunIn(t.path(), "-k -Q x"), 5);
    EXPECT_EQ(FilesBelow(t.path()), (std::set<std::string>{"7plus.out", "x.7pl"}));
  }
}

TEST_F(Engine, TruncatedAndForeignInput) {
  Write("x.bin", RandomBytes(3000, 5));
  ASSERT_EQ(Run("-y -Q x.bin"), 0);
  const std::string part = Read("x.7pl");
  fs::remove(Dir() / "x.bin");
  struct Row {
    std::string data;
    int result;
  };
  const Row rows[] = {
      {part.substr(0, part.size() / 2), 11},  // cut in the middle: an error report for the rest
      {part.substr(0, 40), 9},                 // a header cut short lacks its marker
      {std::string(), 3},
      {RandomBytes(50000, 6), 3},
      {std::string(100000, '\n'), 3},
      {std::string(100000, 'x'), 3},           // one endless line
  };
  for (const Row& row : rows) {
    TempDir t;
    WriteAll(t.path() / "x.7pl", row.data);
    EXPECT_EQ(RunIn(t.path(), "-k -Q x"), row.result);
  }
  TempDir t;
  WriteAll(t.path() / "x.7pl", part.substr(0, part.size() / 2));
  ASSERT_EQ(RunIn(t.path(), "-k -Q x"), 11);
  EXPECT_EQ(FilesBelow(t.path()), (std::set<std::string>{"7plus.out", "x.7mf", "x.7ix", "x.err"}));
  EXPECT_EQ(fs::file_size(t.path() / "x.7mf"), 3000u);
}

// Builds an error report with a valid CRC line.
std::string ErrorReport(const std::string& second, const std::vector<std::string>& body) {
  std::uint16_t crc = sevenplus::TextCrcLine(0, second);
  std::string s = " go_text. X.ERR\n" + second + "\n";
  for (const auto& l : body) {
    crc = sevenplus::TextCrcLine(crc, l);
    s += l + "\n";
  }
  char tail[32];
  std::snprintf(tail, sizeof tail, "CRC %04X\n stop_text.\n", crc);
  return s + tail;
}

// An error report asking for lines the original does not have is refused,
// instead of giving a correction file cut short.
TEST_F(Engine, ErrorReportBeyondTheOriginalIsRefused) {
  Write("x.bin", RandomBytes(1000, 7));  // 17 lines: one part of 17 lines
  struct Row {
    std::vector<std::string> body;
    int result;
  };
  const Row rows[] = {
      {{"01", "010 FFF", "[0]", "00"}, 0},  // the last line
      {{"01", "011 FFF", "[0]", "00"}, 7},  // one beyond
      {{"02", "000 FFF", "[0]", "00"}, 7},  // a part beyond
      {{"01", "1FF FFF", "[0]", "00"}, 7},
  };
  for (const Row& row : rows) {
    fs::remove(Dir() / "x.cor");
    Write("e/x.err", ErrorReport("7PLUS error report: X.BIN 011 1000", row.body));
    EXPECT_EQ(Run("-Q e/x.err"), row.result) << row.body[1];
    EXPECT_EQ(fs::exists(Dir() / "x.cor"), row.result == 0);
  }
}

// The original an error report names is looked for only under a name the
// rule for decoded files accepts; the correction files are named after
// the report's 8.3 base name, made safe.
TEST_F(Engine, ErrorReportNamesFollowTheNameRule) {
  const std::string body = RandomBytes(1000, 13);
  struct Row {
    const char* second;
    const char* original;  // a file of this name is there
    int result;
    const char* cor;       // the correction file written
  };
  const Row rows[] = {
      {"7PLUS error report: X.BIN 011 1000", "x.bin", 0, "x.cor"},
      {"7PLUS error report: X.BIN 011 /x y.bin/ 1000", "x y.bin", 0, "x.cor"},
      {"7PLUS error report: X.BIN 011 /ab,c.bin/ 1000", "ab,c.bin", 0, "x.cor"},
      {"7PLUS error report: X.BIN 011 /-x.bin/ 1000", "-x.bin", 7, nullptr},
      {"7PLUS error report: X.BIN 011 /x.bin./ 1000", "x.bin.", 7, nullptr},
      {"7PLUS error report: X.BIN 011 /.x.bin/ 1000", ".x.bin", 7, nullptr},
      {"7PLUS error report: CON.BIN 011 1000", "con.bin", 7, nullptr},
      {"7PLUS error report: -X,Y.BIN 011 /x.bin/ 1000", "x.bin", 0, "_-x,y.cor"},
      {"7PLUS error report: A.B.BIN 011 /x.bin/ 1000", "x.bin", 0, "a_b.cor"},
      {"7PLUS error report: NUL.BIN 011 /x.bin/ 1000", "x.bin", 0, "_nul.cor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.second);
    TempDir t;
    WriteAll(t.path() / row.original, body);
    WriteAll(t.path() / "e" / "x.err", ErrorReport(row.second, {"01", "010 FFF", "[0]", "00"}));
    EXPECT_EQ(RunIn(t.path(), "-Q e/x.err"), row.result);
    std::set<std::string> want{"7plus.out", "e/x.err", row.original};
    if (row.cor) want.insert(row.cor);
    EXPECT_EQ(FilesBelow(t.path()), want);
  }
}

// Long original names: the report line is read in full, and the text CRC
// keeps the chunking every station uses, so a whole round trip works.
TEST_F(Engine, LongNameRoundTripThroughErrorReportAndCorrection) {
  // A name of the kind of a decode's working files is written with a
  // leading '_', after the correction as after the decode; one with a blank
  // or comma is none, whatever its extension.
  const std::pair<std::string, std::string> rows[] = {
      {"A rather long name of a station log book 2025 (final).zip", "A rather long name of a station log book 2025 (final).zip"},
      {"A_rather_long_name_of_a_station_log_book.7mf", "_A_rather_long_name_of_a_station_log_book.7mf"},
      {"A rather long name of a station log book.7mf", "A rather long name of a station log book.7mf"},
      {"A rather long report, final draft.pdf", "A rather long report, final draft.pdf"},
  };
  for (const auto& [name, written] : rows) {
    SCOPED_TRACE(name);
    fs::remove_all(Dir() / "src");
    fs::remove_all(Dir() / "rx");
    const std::string body = RandomBytes(5000, 8);
    Write("src/" + name, body);
    fs::create_directories(Dir() / "rx");
    ASSERT_EQ(RunIn(Dir() / "src", "-y -Q -sb 1000 \"" + name + "\" ../rx/"), 0);
    auto p02 = Lines(Read("rx/a_rather.p02"));
    p02[5][10] = p02[5][10] == '!' ? '#' : '!';  // two damaged characters: beyond repair
    p02[5][20] = p02[5][20] == '!' ? '#' : '!';
    Write("rx/a_rather.p02", Join(p02));
    ASSERT_EQ(RunIn(Dir() / "rx", "-k -Q a_rather"), 11);
    ASSERT_EQ(RunIn(Dir() / "src", "-Q ../rx/a_rather.err"), 0);
    fs::rename(Dir() / "src/a_rather.cor", Dir() / "rx/a_rather.cor");
    ASSERT_EQ(RunIn(Dir() / "rx", "-k -Q a_rather.cor"), 0);
    EXPECT_TRUE(ReadAll(Dir() / "rx" / written) == body);
    EXPECT_EQ(SuccessLines(Read("rx/7plus.out")),
              (std::multiset<std::string>{"Correction successful! '" + written + "', 5000 bytes."}));
    EXPECT_EQ(FilesBelow(Dir() / "rx"), (std::set<std::string>{"7plus.out", written}));
  }
}

// The servers hand over names in upper case for files stored otherwise,
// and use either separator.
TEST_F(Engine, NamesInAnotherLetterCaseAreFound) {
  const std::string body = RandomBytes(20000, 9);
  Write("data.bin", body);
  fs::create_directories(Dir() / "rx");
  ASSERT_EQ(Run("-y -Q -sb 5000 DATA.BIN rx\\"), 0);
  auto p03 = Lines(Read("rx/data.p03"));
  p03.erase(p03.begin() + 4);  // one line lost
  Write("rx/data.p03", Join(p03));
  ASSERT_EQ(RunIn(Dir() / "rx", "-k -Q DATA"), 11);
  EXPECT_EQ(FilesBelow(Dir() / "rx"), (std::set<std::string>{"7plus.out", "DATA.7mf", "DATA.7ix", "DATA.err"}));
  ASSERT_EQ(Run("-Q rx\\DATA.ERR"), 0);
  fs::rename(Dir() / "data.cor", Dir() / "rx/data.cor");
  ASSERT_EQ(RunIn(Dir() / "rx", "-k -Q DATA.COR"), 0);
  EXPECT_TRUE(ReadAll(Dir() / "rx/data.bin") == body);
  EXPECT_EQ(FilesBelow(Dir() / "rx"), (std::set<std::string>{"7plus.out", "data.bin"}));
}

// Switches of one call are gone in the next one.
TEST_F(Engine, NoSwitchOutlivesItsCall) {
  Write("a/x.bin", RandomBytes(200, 10));
  Write("b/x.bin", RandomBytes(200, 10));
  ASSERT_EQ(RunIn(Dir() / "a", "-y -Q -p x.bin"), 0);
  ASSERT_EQ(RunIn(Dir() / "b", "-y -Q x.bin"), 0);
  EXPECT_NE(Read("a/x.7pl").find('\r'), std::string::npos);
  EXPECT_EQ(Read("b/x.7pl").find('\r'), std::string::npos);
  fs::remove(Dir() / "a/x.bin");
  fs::remove(Dir() / "b/x.bin");
  ASSERT_EQ(RunIn(Dir() / "a", "-k -Q x"), 0);
  ASSERT_EQ(RunIn(Dir() / "b", "-Q x"), 0);
  EXPECT_FALSE(fs::exists(Dir() / "a/x.7pl"));
  EXPECT_TRUE(fs::exists(Dir() / "b/x.7pl"));
}

// Runs one call in a child process that cannot write beyond `limit` bytes
// into any file, as on a full disk: such a write fails (EFBIG) instead of
// raising SIGXFSZ.
int RunWithFileLimit(const fs::path& dir, const std::string& cmdline, rlim_t limit) {
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(99);
    _exit(RunIn(dir, cmdline));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Damages two characters of a line: beyond repair.
void Spoil(std::string& line) {
  line[10] = line[10] == '!' ? '#' : '!';
  line[20] = line[20] == '!' ? '#' : '!';
}

// A write that fails, on whatever file, gives result 1 and no success line;
// nothing is renamed into the decoded file, a file written only in part
// is removed, and every source of data stays: parts, correction files,
// the metafile and an index that still lists as missing what did not
// land. The same call without the limit then succeeds.
TEST_F(Engine, FailedWritesAreNoSuccessAndKeepTheSources) {
  const std::string original = RandomBytes(20000, 14);  // 5 parts of 68 lines with -sb 5000
  Write("src/data.bin", original);
  fs::create_directories(Dir() / "parts");
  ASSERT_EQ(RunIn(Dir() / "src", "-y -Q -sb 5000 data.bin ../parts/"), 0);
  auto copyParts = [&](const fs::path& rx) {
    for (int k = 1; k <= 5; ++k) {
      std::string name = "data.p0" + std::to_string(k);
      WriteAll(rx / name, Read("parts/" + name));
    }
  };
  // A waiting decode: line 5 of parts 1 and 3 damaged, the parts deleted.
  auto pending = [&](const fs::path& rx) {
    copyParts(rx);
    for (auto [name, at] : {std::pair<const char*, int>{"data.p01", 7}, {"data.p03", 6}}) {
      auto lines = Lines(ReadAll(rx / name));
      Spoil(lines[static_cast<std::size_t>(at)]);
      WriteAll(rx / name, Join(lines));
    }
    ASSERT_EQ(RunIn(rx, "-k -Q data"), 11);
    fs::remove(rx / "7plus.out");
  };
  // Part 3 is asked for first, so that the write that fails (beyond 4 KB)
  // comes before one that lands.
  auto correction = [&](const fs::path& rx) {
    pending(rx);
    TempDir t;
    WriteAll(t.path() / "data.err", ErrorReport("7PLUS error report: DATA.BIN 044 20000",
                                                {"03", "005 FFF", "01", "005 FFF", "[0]", "00"}));
    ASSERT_EQ(RunIn(Dir() / "src", "-Q " + (t.path() / "data.err").string()), 0);
    fs::rename(Dir() / "src/data.cor", rx / "data.cor");
  };
  // Asks for every line of parts 1 and 2: about 10 KB of correction files.
  auto bigReport = [&](const fs::path& rx) {
    WriteAll(rx / "data.bin", original);
    std::vector<std::string> body;
    for (const char* part : {"01", "02"}) {
      body.push_back(part);
      std::string row;
      for (int l = 0; l < 68; ++l) {
        char n[8];
        std::snprintf(n, sizeof n, "%03X ", l);
        row += n;
        if (l % 18 == 17) body.push_back(row), row.clear();
      }
      body.push_back(row + "FFF");
    }
    body.push_back("[0]");
    body.push_back("00");
    WriteAll(rx / "e/data.err", ErrorReport("7PLUS error report: DATA.BIN 044 20000", body));
  };
  struct Row {
    const char* what;
    std::function<void(const fs::path&)> setup;
    const char* cmdline;
    rlim_t limit;  // 0: no limit
    std::set<std::string> left;
    const char* retried;  // what the same call makes without the limit
  };
  const std::set<std::string> allParts{"data.p01", "data.p02", "data.p03", "data.p04", "data.p05"};
  auto with = [](std::set<std::string> s, std::initializer_list<const char*> more) {
    for (const char* m : more) s.insert(m);
    return s;
  };
  const Row rows[] = {
      {"decode", copyParts, "-k -Q data", 4096, with(allParts, {"7plus.out"}), "data.bin"},
      {"decode onto a folder",
       [&](const fs::path& rx) {
         copyParts(rx);
         fs::create_directory(rx / "data.bin");
       },
       "-k -Q data", 0, with(allParts, {"7plus.out"}), nullptr},
      {"resent part",
       [&](const fs::path& rx) {
         pending(rx);
         WriteAll(rx / "data.p03", Read("parts/data.p03"));
         WriteAll(rx / "data.p01", Read("parts/data.p01"));
       },
       "-k -Q data", 4096, {"7plus.out", "data.7mf", "data.7ix", "data.err", "data.p01", "data.p03"}, "data.bin"},
      {"correction", correction, "-k -Q data.cor", 4096,
       {"7plus.out", "data.7mf", "data.7ix", "data.err", "data.cor"}, "data.bin"},
      {"correction onto a folder",
       [&](const fs::path& rx) {
         correction(rx);
         fs::create_directory(rx / "data.bin");
       },
       "-k -Q data.cor", 0, {"7plus.out", "data.7mf", "data.7ix", "data.err", "data.cor"}, nullptr},
      {"make correction", bigReport, "-Q e/data.err", 4096, {"7plus.out", "data.bin", "e/data.err"}, "data.c01"},
      {"encode",
       [&](const fs::path& rx) {
         WriteAll(rx / "data.bin", original);
         fs::create_directory(rx / "out");
       },
       "-y -Q -sb 36000 data.bin out/", 4096, {"7plus.out", "data.bin"}, "out/data.7pl"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir t;
    const fs::path rx = t.path();
    row.setup(rx);
    std::map<std::string, std::string> before;
    for (const auto& f : FilesBelow(rx)) before[f] = ReadAll(rx / f);
    const int rc = row.limit ? RunWithFileLimit(rx, row.cmdline, row.limit) : RunIn(rx, row.cmdline);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(SuccessLines(ReadAll(rx / "7plus.out")), std::multiset<std::string>{});
    EXPECT_EQ(FilesBelow(rx), row.left);
    for (const auto& [f, content] : before)
      if (f != "data.7mf" && fs::exists(rx / f)) {
        EXPECT_TRUE(ReadAll(rx / f) == content) << f << " was changed";
      }
    if (!row.retried) continue;
    EXPECT_EQ(RunIn(rx, row.cmdline), 0);
    EXPECT_TRUE(fs::exists(rx / row.retried));
    if (std::string(row.retried) == "data.bin") {
      EXPECT_TRUE(ReadAll(rx / "data.bin") == original);
    }
  }
}

// Two files of the same name and size, encoded at different times (as two
// stations could send them): a part of one is never decoded into the
// other. A decode stops at the first part whose timestamp differs and
// leaves every part where it is; a waiting decode takes nothing from it.
TEST_F(Engine, PartsOfAnotherFileAreRefused) {
  const std::string a = RandomBytes(20000, 16), b = RandomBytes(20000, 17);
  Write("a/data.bin", a);
  Write("b/data.bin", b);
  SetMtime(Dir() / "a/data.bin", ParseUtc("2024-05-06 07:08:10"));
  SetMtime(Dir() / "b/data.bin", ParseUtc("2024-05-06 07:08:12"));
  ASSERT_EQ(RunIn(Dir() / "a", "-y -Q -sb 5000 data.bin"), 0);  // 5 parts
  ASSERT_EQ(RunIn(Dir() / "b", "-y -Q -sb 5000 data.bin"), 0);
  auto part = [&](const char* from, int k) { return Read(std::string(from) + "/data.p0" + std::to_string(k)); };

  struct Row {
    int foreign;  // the part taken from b
    const char* refused;
  };
  for (const Row& row : {Row{1, "data.p02"}, Row{2, "data.p02"}, Row{5, "data.p05"}}) {
    SCOPED_TRACE(row.foreign);
    TempDir t;
    std::set<std::string> files{"7plus.out"};
    for (int k = 1; k <= 5; ++k) {
      WriteAll(t.path() / ("data.p0" + std::to_string(k)), part(k == row.foreign ? "b" : "a", k));
      files.insert("data.p0" + std::to_string(k));
    }
    EXPECT_EQ(RunIn(t.path(), "-k -Q data"), 5);
    EXPECT_EQ(FilesBelow(t.path()), files);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_TRUE(ReadAll(t.path() / ("data.p0" + std::to_string(k))) == part(k == row.foreign ? "b" : "a", k));
    }
    const std::string report = ReadAll(t.path() / "7plus.out");
    EXPECT_NE(report.find(std::string("'") + row.refused + "' belongs to another file"), std::string::npos) << report;
    EXPECT_EQ(report.find("successful"), std::string::npos);
  }

  TempDir t;
  for (int k = 1; k <= 5; ++k) WriteAll(t.path() / ("data.p0" + std::to_string(k)), part("a", k));
  auto p03 = Lines(part("a", 3));
  Spoil(p03[6]);
  WriteAll(t.path() / "data.p03", Join(p03));
  ASSERT_EQ(RunIn(t.path(), "-k -Q data"), 11);
  const std::string meta = ReadAll(t.path() / "data.7mf"), index = ReadAll(t.path() / "data.7ix");
  WriteAll(t.path() / "data.p03", part("b", 3));
  EXPECT_EQ(RunIn(t.path(), "-k -Q data"), 18);
  EXPECT_EQ(FilesBelow(t.path()), (std::set<std::string>{"7plus.out", "data.7mf", "data.7ix", "data.err", "data.p03"}));
  EXPECT_TRUE(ReadAll(t.path() / "data.7mf") == meta);
  EXPECT_TRUE(ReadAll(t.path() / "data.7ix") == index);
  WriteAll(t.path() / "data.p03", part("a", 3));  // its own part completes it
  EXPECT_EQ(RunIn(t.path(), "-k -Q data"), 0);
  EXPECT_TRUE(ReadAll(t.path() / "data.bin") == a);
}

// The servers take the decoded file's name from the success line, up to
// its "',", so the line counts only if it lands whole. Otherwise the call
// fails, no piece of the line is left, the decoded file is taken back and
// the part stays for another try.
TEST_F(Engine, SuccessLineThatDoesNotLandIsNoSuccess) {
  const std::string body = RandomBytes(40, 15);
  Write("src/x.bin", body);
  ASSERT_EQ(RunIn(Dir() / "src", "-y -Q x.bin"), 0);
  const std::string part = Read("src/x.7pl");
  WriteAll(Dir() / "dry/x.7pl", part);
  ASSERT_EQ(RunIn(Dir() / "dry", "-k -Q x"), 0);
  const std::string report = Read("dry/7plus.out");
  const std::string line = "Decoding successful! 'x.bin', 40 bytes.\n";
  const std::size_t at = report.find(line);
  ASSERT_NE(at, std::string::npos);
  ASSERT_GT(at, body.size());  // the metafile lands below every limit used
  for (std::size_t cut : {at + 5, at + line.find("',") + 2, at + line.size() - 1}) {
    SCOPED_TRACE(cut - at);
    TempDir t;
    WriteAll(t.path() / "x.7pl", part);
    EXPECT_EQ(RunWithFileLimit(t.path(), "-k -Q x", cut), 1);
    EXPECT_EQ(ReadAll(t.path() / "7plus.out").find("successful"), std::string::npos);
    EXPECT_EQ(FilesBelow(t.path()), (std::set<std::string>{"7plus.out", "x.7pl"}));
  }
  TempDir t;  // the whole line landed: a success, whatever follows it
  WriteAll(t.path() / "x.7pl", part);
  EXPECT_EQ(RunWithFileLimit(t.path(), "-k -Q x", at + line.size()), 0);
  EXPECT_EQ(FilesBelow(t.path()), (std::set<std::string>{"7plus.out", "x.bin"}));
}

// A call cut short (a kill, a power cut) leaves its work files, or a
// metafile whose index it never wrote, or an index whose metafile it had
// already given the decoded file's name. None of it is taken for a
// waiting decode: each is removed with a line in the report, and the
// parts decode as if it had never been there.
TEST_F(Engine, WhatACallCutShortLeftIsNoWaitingDecode) {
  const std::string body = RandomBytes(500, 16);
  Write("src/x.bin", body);
  ASSERT_EQ(RunIn(Dir() / "src", "-y -Q x.bin"), 0);
  const std::string part = Read("src/x.7pl");
  const std::vector<std::vector<std::string>> leftovers = {
      {"x.7mf"}, {"X.7IX"}, {"~$x.7mf"}, {"~$x.7mf", "~$x.7ix", "~$x.err", "~$7plus.out"}};
  for (const auto& left : leftovers) {
    SCOPED_TRACE(left[0]);
    TempDir t;
    WriteAll(t.path() / "x.7pl", part);
    for (const std::string& name : left) WriteAll(t.path() / name, "half");
    ASSERT_EQ(RunIn(t.path(), "-k -Q x"), 0);
    EXPECT_EQ(FilesBelow(t.path()), (std::set<std::string>{"7plus.out", "x.bin"}));
    EXPECT_TRUE(ReadAll(t.path() / "x.bin") == body);
    const std::string report = ReadAll(t.path() / "7plus.out");
    EXPECT_NE(report.find("'" + left[0] + "' was left by a call that was cut short; removed."), std::string::npos)
        << report;
  }
  // A correction for a file whose index lost its metafile finds nothing
  // waiting, and says what it removed.
  TempDir t;
  WriteAll(t.path() / "x.7ix", "half");
  WriteAll(t.path() / "x.cor", "half");
  EXPECT_EQ(RunIn(t.path(), "-k -Q x.cor"), 2);
  EXPECT_NE(ReadAll(t.path() / "7plus.out").find("'x.7ix' was left by a call that was cut short; removed."),
            std::string::npos);
  EXPECT_FALSE(fs::exists(t.path() / "x.7ix"));
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Every path through the engine closes what it opened: success, error
// report, correction, refusals and write errors.
TEST_F(Engine, EveryFileOpenedIsClosed) {
  const std::size_t before = OpenDescriptors();
  Write("x.bin", RandomBytes(3000, 12));
  fs::create_directories(Dir() / "rx");
  EXPECT_EQ(Run("-y -Q -sb 1000 x.bin rx/"), 0);
  EXPECT_EQ(Run("-y -Q -sb 1000 x.bin nofolder/"), 1);
  auto p2 = Lines(Read("rx/x.p02"));
  p2.erase(p2.begin() + 3);
  Write("rx/x.p02", Join(p2));
  EXPECT_EQ(RunIn(Dir() / "rx", "-k -Q x"), 11);
  EXPECT_EQ(Run("-Q rx/x.err"), 0);
  EXPECT_EQ(RunIn(Dir() / "rx", "-k -Q x.cor"), 2);  // the .cor is not there yet
  fs::rename(Dir() / "x.cor", Dir() / "rx/x.cor");
  EXPECT_EQ(RunIn(Dir() / "rx", "-k -Q x.cor"), 0);
  EXPECT_EQ(Run("-Q missing.err"), 2);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(CommandLine, SplitsAtBlanksOutsideQuotes) {
  using V = std::vector<std::string>;
  EXPECT_EQ(sevenplus::SplitCommandLine("-y -Q \"a b.txt\" out/"), (V{"-y", "-Q", "a b.txt", "out/"}));
  EXPECT_EQ(sevenplus::SplitCommandLine("-k  -Q   x"), (V{"-k", "-Q", "x"}));
  EXPECT_EQ(sevenplus::SplitCommandLine("\"unclosed name"), (V{"unclosed name"}));
  EXPECT_EQ(sevenplus::SplitCommandLine(""), V{});
}

TEST_F(Engine, PartListOfMinusR) {
  Write("f.bin", RandomBytes(5000, 11));  // seven parts of 744 bytes with -sb 1000
  struct Row {
    const char* list;
    int result;
    std::set<std::string> parts;
  };
  const Row rows[] = {
      {"2", 0, {"f.p02"}},
      {"1,4-5", 0, {"f.p01", "f.p04", "f.p05"}},
      {"-2", 0, {"f.p01", "f.p02"}},
      {"6-", 0, {"f.p06", "f.p07"}},
      {"3-2", 0, {"f.p02", "f.p03"}},
      {"0x3", 0, {"f.p03"}},
      {"010", 1, {}},  // octal 8, beyond the seven parts
      {"8", 1, {}},
      {"x", 1, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    fs::remove_all(Dir() / "out");
    fs::create_directories(Dir() / "out");
    EXPECT_EQ(Run(std::string("-y -Q -sb 1000 -r ") + row.list + " f.bin out/"), row.result);
    EXPECT_EQ(FilesBelow(Dir() / "out"), row.parts);
  }
}

}  // namespace
}  // namespace sevenplus_test
