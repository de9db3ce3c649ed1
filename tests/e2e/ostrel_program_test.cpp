// The built ostrel program on a copy of the sample station, clock pinned.
#include <gtest/gtest.h>

#include "platform/fake/temp_tree.h"
#include "release_version.h"
#include "tests/e2e/program_runner.h"
#include "tests/station_fixture.h"

namespace {

class OstrelProgramTest : public StationTest {
 protected:
  // Starts the built program with the station copy as root and, when no folder is given, as
  // working folder too, on a pinned clock so names made from the time come out the same each run.
  ProgramRun Run(const std::vector<std::string>& arguments, const std::string& folder = "") {
    return RunProgram(OSTREL_PROGRAM, arguments, tree.Root(),
                      folder.empty() ? tree.Root() : folder, "1998-03-05 14:07:00");
  }
};

TEST_F(OstrelProgramTest, PlainMessageGivesReportZeroAndZero) {
  std::string path = Receive("22300b80.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHello\nbody\n");
  ProgramRun run = Run({path, "KR0041"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.standardError, "");
  // The report is two CRLF-ended counts; a message that asks for nothing leaves both at zero.
  EXPECT_EQ(Read("servers/receive/Ostrel.rep"), "0\r\n0\r\n");
}

TEST_F(OstrelProgramTest, VersionInfoAndBadPaths) {
  ProgramRun version = Run({});
  EXPECT_EQ(version.standardError, "Ostrel Version: 2.2R (32Bit)\n");
  // /info exits 0 and writes Ostrel.txt under servers/receive.
  ProgramRun info = Run({"/info"}, Native(""));
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_TRUE(Has("servers/receive/Ostrel.txt"));
  tree.WriteFile("radio/m.txt", "P\r\n");
  // A path outside the KESTRUM tree finds no station, so no report is written at all.
  ProgramRun outside = Run({"C:\\radio\\m.txt", "KR0041"});
  EXPECT_NE(outside.standardError.find("no Kestrum folder"), std::string::npos);
  EXPECT_FALSE(Has("servers/receive/Ostrel.rep"));

  // A run that can do nothing says why, with the likely cause: an
  // unmapped drive alone, without a box about settings it can't reach.
  struct Case {
    std::string path, says;
  } cases[] = {
      {"D:\\KESTRUM\\mail\\receive\\N0CALL\\m.txt",
       "ostrel: can't reach D:\\KESTRUM\\mail\\receive\\N0CALL\\m.txt: drive D: is not mapped to a folder "
       "(KESTRUM_DRIVES has no entry for it; set it as in KESTRUM_DRIVES='D=/srv/station')\n"},
      {"C:\\KESTRUM\\mail\\receive\\NOBODY\\m.txt",
       "there is no folder " + Native("mail/receive/NOBODY")},
      {"C:\\KESTRUM\\mail\\receive\\N0CALL\\none.txt", "there is no file " + Native("mail/receive/N0CALL/none.txt")},
      {"C:\\KESTRUM\\mail", "is a folder, not a message file"},
  };
  for (const Case& c : cases) {
    // The host must not read the earlier run's numbers as this run's.
    Write("servers/receive/Ostrel.rep", "2\r\n3\r\n");
    ProgramRun run = Run({c.path, "KR0041"});
    // Only the unmapped-drive text is matched whole; the others name native paths and are looked
    // for inside the output.
    if (c.path[0] == 'D')
      EXPECT_EQ(run.standardError, c.says);
    else
      EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
    // On drive C: the failed run empties the earlier report; on the unmapped drive D: it reaches
    // nothing, so the earlier report stays as written.
    EXPECT_EQ(Read("servers/receive/Ostrel.rep"), c.path[0] == 'C' ? "" : "2\r\n3\r\n") << c.path;
  }
}

// Paths are never cut, and a relative one still finds the message after the
// run has changed folders.
TEST_F(OstrelProgramTest, LongAndRelativePaths) {
  // A 120-character folder name makes a long path; any cut in it would leave the file unfound.
  const std::string folder = std::string(120, 'f');
  const std::string text = "P\nN0CALL\nN1ABC\nN9XYZ\nTest\n/ack\n";
  Write("mail/receive/N0CALL/" + folder + "/m.txt", Crlf(text));
  ProgramRun longPath = Run({"C:\\KESTRUM\\mail\\receive\\N0CALL\\" + folder + "\\m.txt", "KR0041"});
  EXPECT_EQ(longPath.standardError, "");
  // The /ack line sets the second count to 1, as in the ack test below, where one reply is
  // written.
  EXPECT_EQ(Read("servers/receive/Ostrel.rep"), "0\r\n1\r\n");

  // These lines make a 7plus text part naming notes.txt, so the message moves to archive/7plus
  // under the upper-cased name and leaves the receive folder.
  const std::string part = " go_text. notes.txt\nline\n";
  Receive("rel.txt", text + part);
  ProgramRun relative = Run({"mail\\receive\\N0CALL\\rel.txt", "KR0050"}, Native(""));
  EXPECT_EQ(relative.standardError, "");
  EXPECT_FALSE(Has("mail/receive/N0CALL/rel.txt"));
  EXPECT_EQ(Lf(Read("archive/7plus/NOTES.TXT")), text + part);
}

TEST_F(OstrelProgramTest, AckAndQslAreAnswered) {
  for (const char* kind : {"ack", "qsl"}) {
    std::string path = Receive(std::string(kind) + ".txt",
                               std::string("P\nN0CALL\nN1ABC\nN9XYZ\nTest\nplease /") + kind +
                                   "\n/" + kind + "\n");
    ProgramRun run = Run({path, "KR0041"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Read("servers/receive/Ostrel.rep"), "0\r\n1\r\n");
    std::vector<std::string> sent = Files("mail/send");
    ASSERT_EQ(sent.size(), 1u);
    const std::string subject = std::string(kind) == "ack" ? "Ack: Test" : "Qsl: Test";
    // The 36 bytes are exactly the reply's header: P, the original sender, N9XYZ, the subject and
    // the id given as second argument, each ended by CRLF (3 + 7 + 7 + 11 + 8).
    EXPECT_EQ(Read("mail/send/" + sent[0]).substr(0, 36),
              "P\r\nN1ABC\r\nN9XYZ\r\n" + subject + "\r\nKR0041\r\n");
    EXPECT_EQ(sent[0], "22300b84.txt");  // named after the pinned clock
    // Removing the reply keeps mail/send at one file for the next kind's check.
    std::remove(Native("mail/send/" + sent[0]).c_str());
  }
}

}  // namespace

namespace {

// Every program we ship names the release's version and explains itself.
TEST(ShippedProgramsTest, AnswerVersionAndHelp) {
  TempTree folder;
  for (const std::string program : {OSTREL_PROGRAM, TAMSEL_PROGRAM, SEVENPLUS_PROGRAM, ARVET_PROGRAM}) {
    SCOPED_TRACE(program);
    // Takes everything after the last slash; with no slash, npos plus one wraps to 0 and the whole
    // path is kept.
    const std::string name = program.substr(program.rfind('/') + 1);
    const ProgramRun version = RunCommand({program, "--version"}, folder.Root(), 30);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardError, name + " " + KESTRUM_RELEASE_VERSION + "\n");
    const ProgramRun help = RunCommand({program, "--help"}, folder.Root(), 30);
    EXPECT_EQ(help.exitCode, 0);
    // rfind from position 0 matches only at the start, so the help text must begin with the usage
    // line.
    EXPECT_EQ(help.standardError.rfind("Usage: " + name + " ", 0), 0u) << help.standardError;
  }
  // Neither option may leave a file in the folder the programs ran in.
  EXPECT_TRUE(folder.List().empty()) << "--help and --version write nothing";
}

}  // namespace
