// The body scan: requests, automatic servers, extraction and dispatch.
#include <gtest/gtest.h>

#include "common/text_util.h"
#include "tests/station_fixture.h"

namespace {

// Runs the scan on one received message per call with debug tracing on, so tests can check both
// the files a run leaves and what its trace says.
class ScanTest : public StationTest {
 protected:
  ScanTest() {
    EnableDebug();  // so that the scan's trace can be read back
  }
  std::string Log() const { return Lf(Read("servers/receive/Ostrel.log")); }
  // Writes a message whose third header line is `from` and whose fifth is the subject. It runs
  // Ostrel on it and returns the path so callers can check whether the message stayed.
  std::string RunOn(const std::string& subject, const std::string& body,
                    const std::string& from = "N1ABC") {
    std::string path = Receive("m.txt", "P\nN0CALL\n" + from + "\nN9XYZ\n" + subject + "\n" + body);
    RunOstrel(path + " KR0041");
    return path;
  }
};

// The requests a message makes show in request.log, one line each.
std::vector<std::string> RequestLogLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    std::string line = log.substr(start, end - start);
    std::size_t from = line.find(" for ");
    lines.push_back(line.substr(from + 5, line.rfind(" : ") - from - 5));
    start = end + 1;
  }
  return lines;
}

// Each case starts from an empty request.log so only its own requests are read back. The cases
// check the following: a request in the subject counts; in the body it counts only at the very
// start of a line. Names are upper-cased, and a repeat in another case is logged once. A /reqinfo
// line yields the "How to" entry.
TEST_F(ScanTest, RequestsFromTheSubjectOnAndOnlyAtTheStartOfALine) {
  struct Case {
    std::string subject, body;
    std::vector<std::string> files;
    bool dir, how;
  } cases[] = {
      {"/REQFIL a.zip", "", {"A.ZIP"}, false, false},
      {"Hi", "/REQFIL    myfile.zip\n", {"MYFILE.ZIP"}, false, false},
      {"Hi", " /REQFIL x.zip\n /REQDIR\n", {}, false, false},
      {"Hi", "/REQFIL A.ZIP\n/reqfil a.zip\n", {"A.ZIP"}, false, false},
      {"/REQDIR", "/reqinfo\n", {}, true, true},
      {"Hi", "text /REQINFO\n", {}, false, false},
  };
  for (const Case& c : cases) {
    std::remove(Native("request.log").c_str());
    RunOn(c.subject, c.body);
    EXPECT_EQ(RequestLogLines(Lf(Read("request.log"))), c.files) << c.subject << "|" << c.body;
    std::string log = Log();
    EXPECT_EQ(log.find("Request from : N1ABC for How to") != std::string::npos, c.how) << c.body;
    // Removed so the "How to" search cannot match a line left by an earlier case.
    std::remove(Native("servers/receive/Ostrel.log").c_str());
  }
}

// For 12 lines, 10 requests are answered and 2 surplus lines get a reply each, so the report reads
// "0 12". For 500 lines the surplus replies stop at ten, giving "0 20", and the log says so once
// more than 20 lines arrive.
TEST_F(ScanTest, TenRequestsAtMostAndAReplyForEachSurplusLineUpToTen) {
  for (int lines : {12, 500}) {
    std::string body;
    for (int i = 1; i <= lines; ++i) body += Format("/REQFIL F%d.ZIP\n", i);
    RunOn("files", body);
    EXPECT_EQ(RequestLogLines(Lf(Read("request.log"))).size(), 10u);
    // One reply per surplus line, but never more than ten for one message;
    // and each of the ten requests its own answer (no such file here).
    std::size_t tooMany = 0;
    // Each send file is deleted after counting so the 500-line round sees only its own replies.
    for (const std::string& name : Files("mail/send")) {
      tooMany += Read("mail/send/" + name).find("Too many files requested!!") != std::string::npos;
      std::filesystem::remove(Native("mail/send/" + name));
    }
    EXPECT_EQ(tooMany, lines == 12 ? 2u : 10u);
    EXPECT_NE(Log().find("Too many requests! (>10)\n"), std::string::npos);
    EXPECT_EQ(Log().find("No more too-many replies") != std::string::npos, lines > 20);
    EXPECT_EQ(RunReport(), lines == 12 ? "0 12" : "0 20");
    std::filesystem::remove(Native("request.log"));
    std::filesystem::remove(Native("servers/receive/Ostrel.log"));
  }
}

// Once the "From AUTO7P @" line is seen, requests are logged as from AUTO7P. The lower-case
// after.zip is not logged, while the upper-case LOUD.ZIP is.
TEST_F(ScanTest, AutomaticServerTakesOverTheSenderAndStopsUpperCasing) {
  RunOn("Hi", "/reqfil before.zip\nFrom AUTO7P @ N0BBSX\n/reqfil after.zip\n/REQFIL LOUD.ZIP\n");
  EXPECT_EQ(RequestLogLines(Lf(Read("request.log"))), (std::vector<std::string>{"BEFORE.ZIP", "LOUD.ZIP"}));
  EXPECT_NE(Lf(Read("request.log")).find("Request from AUTO7P for"), std::string::npos);
  EXPECT_NE(Log().find("Found an AUTO7P/7PSERV callsign : AUTO7P\n"), std::string::npos);
}

// A single-part frame whose stop line names TEST.7PL; the engine is asked to decode by that base
// name.
const char kPart[] =
    " go_7+. 001 of 001 TEST.ZIP 0000180 1A2B (7PLUS v2.2) 0123\n"
    "code line\n"
    " stop_7+. (TEST.7PL/1A2B) 0123\n";

// With or without blank lines before it, the copy starts at the go line and keeps everything after
// the stop line. It then ends with two blank lines and an Originator line.
TEST_F(ScanTest, ExtractionStartsAtTheMarkerLineAndKeepsWhatFollows) {
  for (const std::string& gap : {std::string(), std::string("\n\n")}) {
    RunOn("part", gap + kPart + "73 and trailing text\n");
    EXPECT_EQ(Lf(Read("7extract/TEST.7PL")),
              std::string(kPart) + "73 and trailing text\n\n\nOriginator : N1ABC@N9XYZ\n");
    ASSERT_EQ(engine.commandLines.size(), 1u);
    EXPECT_EQ(engine.commandLines[0], "-k -Q TEST");
    engine.commandLines.clear();
    // archived, since the sample station keeps handled messages
    EXPECT_FALSE(Has("mail/receive/N0CALL/m.txt"));
    EXPECT_TRUE(Has("archive/7plus/TEST.7PL"));
  }
}

// Every malformed or unsafe name must leave the message in place, call no engine, write nothing to
// 7extract and leave its reason in the debug log.
TEST_F(ScanTest, BadPartsStayWhereTheyAre) {
  struct Case {
    std::string body;
    std::string logLine;
  } cases[] = {
      {" go_7+. 001 of 001\nno stop line\n", "Found a BAD 7+ message NO STOP \n"},
      {" go_7+. 001 of 001\n stop_7+. TEST.7PL 0123\n", "stop line names no file"},
      {" go_7+. 001 of 001\n stop_7+. (..\\..\\x.exe/1) 0123\n", "BAD file name"},
      {" go_text. c:evil.cor\nx\n", "BAD file name"},
      {" go_text. ../up.cor\nx\n", "BAD file name"},
      // Names the engine would take for something else, or for switches.
      {" go_7+. 001 of 001\n stop_7+. (A.B.7PL/1) 0123\n", "BAD file name"},
      {" go_7+. 001 of 001\n stop_7+. (NOTES) 0123\n", "BAD file name"},
      {" go_7+. 001 of 001\n stop_7+. (.7PL) 0123\n", "BAD file name"},
      {" go_text. a.c ..\nx\n", "BAD file name"},
      {" go_text. -k.cor\nx\n", "BAD file name"},
      {" go_text. ab,c.cor\nx\n", "BAD file name"},
      {" go_text. conin$.cor\nx\n", "BAD file name"},
      {" go_text. 7plus.out\nx\n", "BAD file name"},
  };
  for (const Case& c : cases) {
    std::string path = RunOn("x", c.body);
    EXPECT_TRUE(Has("mail/receive/N0CALL/m.txt")) << c.body;
    EXPECT_TRUE(engine.commandLines.empty()) << c.body;
    EXPECT_EQ(Files("7extract"), std::vector<std::string>{}) << c.body;
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.body;
    // Cleared so each case's logLine is found only in its own trace.
    std::remove(Native("servers/receive/Ostrel.log").c_str());
  }
}

// The go line is matched whatever its case, the extracted file is named in lower case, and the
// copy ends before the stop_text line.
TEST_F(ScanTest, TextFilesGoToTheirHandlerByExtension) {
  RunOn("x", "intro\n Go_Text. NOTES.TXT\nline\n stop_text. stop_7+. end\nafter\n");
  EXPECT_EQ(Lf(Read("7extract/notes.txt")),
            " Go_Text. NOTES.TXT\nline\n\n\nOriginator : N1ABC@N9XYZ\n");  // the stop line ends the copy
  EXPECT_FALSE(Has("mail/receive/N0CALL/m.txt"));  // archived though nothing handled it
  EXPECT_TRUE(Has("archive/7plus/NOTES.TXT"));
}

// The engine decides by the whole extension: "A.C" is no correction file
// to it, and it would encode the sender's text over a waiting part.
TEST_F(ScanTest, OnlyNamesTheEngineTakesAsCorrectionsOrReportsAreDispatched) {
  struct Case {
    const char* name;
    const char* commandLine;  // nullptr: the engine is not called
    const char* logLine;
  } cases[] = {
      {"a.cor", "-k -Q A.COR", ""},
      {"a.c0f", "-k -Q A.C0F", ""},
      {"a.c", nullptr, ""},
      {"a.corx", nullptr, ""},
      {"a.err", nullptr, "Origional File A.ERR not found"},
      {"a.e01", nullptr, ""},
  };
  for (const Case& c : cases) {
    // Stands for a part already waiting, which a wrong dispatch would overwrite.
    Write("7extract/a.7mf", "waiting");
    RunOn("x", std::string(" go_text. ") + c.name + "\nline\n");
    if (c.commandLine) {
      EXPECT_EQ(engine.commandLines, std::vector<std::string>{c.commandLine}) << c.name;
    } else {
      EXPECT_TRUE(engine.commandLines.empty()) << c.name;
    }
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.name;
    EXPECT_FALSE(Has("mail/receive/N0CALL/m.txt")) << c.name;  // handled: archived
    engine.commandLines.clear();
    // Rebuilt empty so neither a.7mf nor an extracted file carries over to the next case.
    std::filesystem::remove_all(Native("7extract"));
    std::filesystem::create_directory(Native("7extract"));
    std::filesystem::remove(Native("servers/receive/Ostrel.log"));
  }
}

// An archive name already in use gets "_1" before the extension instead of being replaced.
TEST_F(ScanTest, NoArchiveCopyOrMessageIsWrittenOver) {
  Write("archive/7plus/TEST.7PL", "an earlier station's message");
  RunOn("part", kPart);
  EXPECT_EQ(Read("archive/7plus/TEST.7PL"), "an earlier station's message");
  EXPECT_EQ(Lf(Read("archive/7plus/TEST_1.7PL")), "P\nN0CALL\nN1ABC\nN9XYZ\npart\n" + std::string(kPart));
  EXPECT_NE(Log().find("(as TEST_1.7PL: the name was taken)"), std::string::npos);

  // A message handed over from the extract folder is not its own target.
  const std::string message = Crlf("P\nN0CALL\nN1ABC\nN9XYZ\npart\n" + std::string(kPart));
  Write("7extract/TEST.7PL", message);
  engine.commandLines.clear();
  // The lower-case path still names 7extract/TEST.7PL, so the run must see that its message and
  // the extraction target are one file and leave it untouched.
  RunOstrel("C:\\KESTRUM\\7extract\\test.7pl KR0041");
  EXPECT_EQ(Read("7extract/TEST.7PL"), message);
  EXPECT_TRUE(engine.commandLines.empty());
  EXPECT_NE(Log().find("The message is itself"), std::string::npos);
}

// The first half checks that archive/7plus is recreated after removal; the second checks that with
// archiving off the message is deleted and no archive folder appears.
TEST_F(ScanTest, ArchivingOffDeletesAndMissingArchiveFoldersAreMade) {
  std::filesystem::remove_all(Native("archive"));
  RunOn("part", kPart);
  EXPECT_TRUE(Has("archive/7plus/TEST.7PL"));
  std::string ini = Read("servers/receive/Ostrel.ini");
  // 26 is the length of "archive 7plus messages = 1", so only the flag's digit changes.
  ini.replace(ini.find("archive 7plus messages = 1"), 26, "archive 7plus messages = 0");
  Write("servers/receive/Ostrel.ini", ini);
  std::filesystem::remove_all(Native("archive"));
  RunOn("part", kPart);
  EXPECT_FALSE(Has("mail/receive/N0CALL/m.txt"));
  EXPECT_FALSE(Has("archive"));
}

}  // namespace
