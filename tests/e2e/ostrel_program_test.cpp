// The built ostrel program on a copy of the sample station, clock pinned.
#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "station_fixture.h"

namespace {

class OstrelProgramTest : public StationTest {
 protected:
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
  EXPECT_EQ(Read("servers/receive/Ostrel.rep"), "0\r\n0\r\n");
}

TEST_F(OstrelProgramTest, VersionInfoAndBadPaths) {
  ProgramRun version = Run({});
  EXPECT_EQ(version.standardError, "Ostrel Version: 2.2R (32Bit)\n");
  ProgramRun info = Run({"/info"}, Native(""));
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_TRUE(Has("servers/receive/Ostrel.txt"));
  tree.WriteFile("radio/m.txt", "P\r\n");
  ProgramRun outside = Run({"C:\\radio\\m.txt", "KR0041"});
  EXPECT_NE(outside.standardError.find("no Kestrum folder"), std::string::npos);
  EXPECT_FALSE(Has("servers/receive/Ostrel.rep"));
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
    EXPECT_EQ(Read("mail/send/" + sent[0]).substr(0, 36),
              "P\r\nN1ABC\r\nN9XYZ\r\n" + subject + "\r\nKR0041\r\n");
    EXPECT_EQ(sent[0], "22300b84.txt");  // named after the pinned clock
    std::remove(Native("mail/send/" + sent[0]).c_str());
  }
}

}  // namespace
