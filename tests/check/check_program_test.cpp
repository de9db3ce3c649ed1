// `ostrel /check` and `tamsel /check` as built, in the host's folder with
// the drive map a run has: the report on standard output is the one in
// check.txt, and the exit code says whether there were problems.
#include <gtest/gtest.h>

#include "tests/e2e/program_runner.h"
#include "tests/station_fixture.h"

namespace {

class CheckProgramTest : public StationTest {
 protected:
  ProgramRun Check(const char* program) {
    return RunCommand({"env", "KESTRUM_DRIVES=C=" + tree.Root(), program, "/CHECK"}, Native(""), 60);
  }
};

TEST_F(CheckProgramTest, ReportOnStandardOutputAndExitCode) {
  struct Case {
    const char* program;
    const char* report;
  } cases[] = {{OSTREL_PROGRAM, "servers/receive/check.txt"}, {TAMSEL_PROGRAM, "servers/bulls/check.txt"}};
  for (const Case& c : cases) {
    Write("arvet.exe", "the archive checker");
    ProgramRun clean = Check(c.program);
    EXPECT_EQ(clean.exitCode, 0) << clean.standardError;
    EXPECT_EQ(clean.standardError, Lf(Read(c.report)));
    EXPECT_EQ(clean.standardError.substr(clean.standardError.size() - 12), "\n0 problems\n");

    std::remove(Native("arvet.exe").c_str());
    ProgramRun broken = Check(c.program);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.standardError.find("PROBLEM  The archive checker"), std::string::npos) << broken.standardError;
    EXPECT_EQ(broken.standardError.substr(broken.standardError.size() - 11), "\n1 problem\n");
  }
  // Started outside the host's folder it says so, and writes nothing.
  tree.MakeFolder("radio");
  ProgramRun outside =
      RunCommand({"env", "KESTRUM_DRIVES=C=" + tree.Root(), OSTREL_PROGRAM, "/check"}, tree.Path("radio"), 60);
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_NE(outside.standardError.find("which lies in no folder whose name"), std::string::npos)
      << outside.standardError;
  EXPECT_TRUE(tree.List("radio").empty());
}

}  // namespace
