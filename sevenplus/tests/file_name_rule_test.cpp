// The rule for names from remote stations, and the kinds of received names.
#include <gtest/gtest.h>

#include "file_name_rule.h"

namespace {

using kestrum::NameUse;

// Each row is checked under both uses; in this table every name the Decoded use rejects is also
// rejected for Received, which further refuses blanks, commas and a switch after a blank.
TEST(FileNameRule, PlainNames) {
  struct Case {
    const char* name;
    bool received;  // as a stored or engine-bound name
    bool decoded;   // as a decoded file's name
  };
  // Device names are refused in any case and with any extension, as in "con.txt" and "NUL.7PL".
  const Case cases[] = {
      {"FILE.ZIP", true, true},
      {"my+file[1].Dat", true, true},
      {"a.b.c", true, true},
      {"This is a Long File Name.tar.gz", false, true},
      {"a.c ..", false, false},          // would end in a blank-separated ".."
      {"a.c -k", false, true},           // a switch after a blank
      {"-k", false, false},
      {"ab,c.txt", false, true},         // no 8.3 name holds a comma
      {"Report, final draft.pdf", false, true},
      {"it', s.txt", false, false},      // "', " ends the name in the success line
      {"it',s.txt", false, true},
      {"..", false, false},
      {"...", false, false},
      {".7pl", false, false},            // no base name
      {".hidden", false, false},
      {"7plus.out", false, false},
      {"7PLUS.OUT", false, false},
      {"name.", false, false},           // Windows drops the dot
      {" name", false, false},
      {"name ", false, false},
      {"..\\x.txt", false, false},
      {"a/b", false, false},
      {"C:x.txt", false, false},
      {"x*.txt", false, false},
      {"tab\tname", false, false},
      {"", false, false},
      {"CON", false, false},
      {"con.txt", false, false},
      {"NUL.7PL", false, false},
      {"COM1", false, false},
      {"lpt9.doc", false, false},
      {"CONIN$", false, false},
      {"conout$.txt", false, false},
      {"CLOCK$", false, false},
      {"COM10", true, true},             // only COM0 to COM9 are devices
      {"CONSOLE.TXT", true, true},
  };
  for (const Case& c : cases) {
    // Streaming the name makes a failing row show which name it was.
    EXPECT_EQ(kestrum::IsPlainFileName(c.name, NameUse::Received), c.received) << c.name;
    EXPECT_EQ(kestrum::IsPlainFileName(c.name, NameUse::Decoded), c.decoded) << c.name;
  }
  // The one-argument overload accepts 255 characters and refuses 256, so 255 is the longest
  // accepted name.
  EXPECT_FALSE(kestrum::IsPlainFileName(std::string(256, 'a')));
  EXPECT_TRUE(kestrum::IsPlainFileName(std::string(255, 'a')));
}

// A name of any kind must first be a plain name: "CON.ERR", ".COR" and "a.c .." are refused even
// though their extensions match.
TEST(FileNameRule, KindsOfReceivedNames) {
  struct Case {
    const char* name;
    bool part, correction, report;
  };
  // Part names end in ".7PL", ".PFF" or ".P" plus two characters; correction names end in ".COR"
  // or ".C" plus two characters. Only the exact ".ERR" marks a report, and a second dot
  // ("A.B.7PL") rules a name out.
  const Case cases[] = {
      {"FILE.7PL", true, false, false},   {"file.p01", true, false, false},
      {"FILE.PFF", true, false, false},   {"FILE.PXY", false, false, false},
      {"FILE.P1", false, false, false},   {"A.B.7PL", false, false, false},
      {"FILE", false, false, false},      {"FILE.COR", false, true, false},
      {"file.c0a", false, true, false},   {"A.C", false, false, false},
      {"A.CORX", false, false, false},    {"A.B.COR", false, false, false},
      {"FILE.ERR", false, false, true},   {"FILE.E01", false, false, false},
      {"FILE.ERRX", false, false, false}, {"CON.ERR", false, false, false},
      {".COR", false, false, false},      {"a.c ..", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kestrum::IsSevenPlusPartName(c.name), c.part) << c.name;
    EXPECT_EQ(kestrum::IsCorrectionFileName(c.name), c.correction) << c.name;
    EXPECT_EQ(kestrum::IsErrorReportName(c.name), c.report) << c.name;
    // Across these rows, the waiting-decode check agrees exactly with the part check.
    EXPECT_EQ(kestrum::IsWaitingDecodeFileName(c.name), c.part) << c.name;
  }
  // ".7MF" and ".7IX" are accepted only by the waiting-decode check, beyond part names.
  for (const char* waiting : {"file.7mf", "FILE.7IX"}) EXPECT_TRUE(kestrum::IsWaitingDecodeFileName(waiting));
  // Corrections, reports, names with a second dot and longer extensions are never waiting files.
  for (const char* other : {"FILE.COR", "FILE.ERR", "A.B.7MF", "FILE.7MFX", "notes.txt"})
    EXPECT_FALSE(kestrum::IsWaitingDecodeFileName(other)) << other;
}

}  // namespace
