#include "platform/posix/host_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ascii.h"
#include "platform/fake/temp_tree.h"
#include "platform/posix/posix_platform.h"

namespace {

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Puts the process back where it was: these tests move it with chdir().
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = WorkingDirectory();
    tree.WriteFile("c/KESTRUM/Servers/Receive/Ostrel.txt", "o");
    tree.MakeFolder("c/KESTRUM/7EXTRACT");
    tree.WriteFile("c/Mixed/exact.txt", "lower");
    tree.WriteFile("c/Mixed/EXACT.txt", "upper");
    tree.WriteFile("d/files/Report.TXT", "r");
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_.c_str()), 0); }

  HostPaths::DriveMap Drives() const { return {{'C', tree.Path("c")}, {'D', tree.Path("d")}}; }

  TempTree tree;
  std::string saved_;
};

TEST_F(PathsTest, ResolvesHostPathsToNativeOnes) {
  PosixPlatform platform(Drives());
  ASSERT_TRUE(platform.SetCurrentFolder("D:\\files"));
  ASSERT_TRUE(platform.SetCurrentFolder("C:\\KESTRUM"));

  struct Case {
    const char* host;
    const char* native;  // below the temporary root; nullptr: does not exist
  };
  const Case cases[] = {
      {"C:\\KESTRUM\\Servers\\Receive\\Ostrel.txt", "c/KESTRUM/Servers/Receive/Ostrel.txt"},
      {"c:/kestrum/servers/receive/OSTREL.TXT", "c/KESTRUM/Servers/Receive/Ostrel.txt"},
      {"C:\\kestrum/SERVERS\\\\receive/ostrel.txt", "c/KESTRUM/Servers/Receive/Ostrel.txt"},
      // relative to the current folder of the current drive
      {"servers\\receive\\Ostrel.txt", "c/KESTRUM/Servers/Receive/Ostrel.txt"},
      {"", "c/KESTRUM"},
      // rooted on the current drive
      {"\\kestrum\\7extract", "c/KESTRUM/7EXTRACT"},
      // a drive alone, or a drive with a relative path, uses that drive's folder
      {"C:servers", "c/KESTRUM/Servers"},
      {"D:", "d/files"},
      {"d:report.txt", "d/files/Report.TXT"},
      {"D:\\FILES\\..\\files\\.\\report.txt", "d/files/Report.TXT"},
      {"C:\\..\\..\\kestrum", "c/KESTRUM"},  // ".." stops at the root
      // an exact spelling wins over one that differs only in case
      {"C:\\Mixed\\exact.txt", "c/Mixed/exact.txt"},
      {"C:\\MIXED\\EXACT.txt", "c/Mixed/EXACT.txt"},
      {"C:\\mixed\\Exact.Txt", "c/Mixed/EXACT.txt"},  // neither: the first by byte order
      // not there
      {"E:\\anything", nullptr},  // unmapped drive
      {"e:", nullptr},
      {"C:\\KESTRUM\\missing.txt", nullptr},
      {"C:\\KESTRUM\\Servers\\Receive\\Ostrel.txt\\x", nullptr},  // a file is no folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::string expected = c.native ? tree.Path(c.native) : "";
    EXPECT_EQ(platform.NativePath(c.host), expected);
    EXPECT_EQ(platform.Exists(c.host), c.native != nullptr);
  }

  // A native absolute path is matched without regard to case as well.
  EXPECT_EQ(platform.NativePath(tree.Path("c/kestrum/servers")), tree.Path("c/KESTRUM/Servers"));
}

// A native path the servers put in upper case: the folders found under
// their own spelling are remembered, and what is remembered follows the
// disk when a folder is renamed or removed.
TEST_F(PathsTest, RemembersFoldersFoundUnderAnotherSpelling) {
  PosixPlatform platform(Drives());
  const std::string receive = UpperAscii(tree.Path("c/KESTRUM/Servers/Receive"));
  const std::string mixed = UpperAscii(tree.Path("c/Mixed"));
  struct Step {
    const char* name;
    std::function<void()> change;
    std::string host;
    const char* native;  // nullptr: not there
  };
  const Step steps[] = {
      {"found", [] {}, receive + "/OSTREL.TXT", "c/KESTRUM/Servers/Receive/Ostrel.txt"},
      {"found again", [] {}, receive + "/ostrel.txt", "c/KESTRUM/Servers/Receive/Ostrel.txt"},
      {"an exact name wins", [] {}, mixed + "/exact.txt", "c/Mixed/exact.txt"},
      {"so does the other", [] {}, mixed + "/EXACT.txt", "c/Mixed/EXACT.txt"},
      {"a folder renamed",
       [&] { std::filesystem::rename(tree.Path("c/KESTRUM/Servers"), tree.Path("c/KESTRUM/servers")); },
       receive + "/OSTREL.TXT", "c/KESTRUM/servers/Receive/Ostrel.txt"},
      {"a folder removed", [&] { std::filesystem::remove_all(tree.Path("c/KESTRUM/servers")); },
       receive + "/OSTREL.TXT", nullptr},
      {"made again", [&] { tree.WriteFile("c/KESTRUM/SERVERS/receive/ostrel.TXT", "o"); },
       receive + "/Ostrel.txt", "c/KESTRUM/SERVERS/receive/ostrel.TXT"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(platform.NativePath(step.host), step.native ? tree.Path(step.native) : "");
  }
}

TEST_F(PathsTest, KeepsACurrentFolderPerDriveAndMovesTheProcess) {
  PosixPlatform platform(Drives());
  ASSERT_TRUE(platform.SetCurrentFolder("c:/kestrum/7extract"));
  EXPECT_EQ(platform.CurrentDrive(), 'C');
  EXPECT_EQ(platform.CurrentFolder(), "C:\\kestrum\\7extract");  // as given, not as on disk
  EXPECT_EQ(WorkingDirectory(), tree.Path("c/KESTRUM/7EXTRACT"));

  ASSERT_TRUE(platform.SetCurrentFolder("D:\\Files"));  // another drive becomes current
  EXPECT_EQ(platform.CurrentDrive(), 'D');
  EXPECT_EQ(platform.CurrentFolder(), "D:\\Files");
  EXPECT_EQ(WorkingDirectory(), tree.Path("d/files"));

  ASSERT_TRUE(platform.SetCurrentDrive('c'));  // back to the folder drive C had
  EXPECT_EQ(platform.CurrentFolder(), "C:\\kestrum\\7extract");
  EXPECT_EQ(WorkingDirectory(), tree.Path("c/KESTRUM/7EXTRACT"));

  ASSERT_TRUE(platform.SetCurrentFolder(".."));
  EXPECT_EQ(platform.CurrentFolder(), "C:\\kestrum");
  EXPECT_EQ(platform.NativePath("D:report.txt"), tree.Path("d/files/Report.TXT"));

  // Failures change nothing.
  EXPECT_FALSE(platform.SetCurrentDrive('E'));
  EXPECT_FALSE(platform.SetCurrentFolder("C:\\nowhere"));
  EXPECT_FALSE(platform.SetCurrentFolder("C:\\KESTRUM\\Servers\\Receive\\Ostrel.txt"));
  EXPECT_EQ(platform.CurrentFolder(), "C:\\kestrum");
  EXPECT_EQ(WorkingDirectory(), tree.Path("c/KESTRUM"));

  ASSERT_TRUE(platform.SetCurrentFolder(tree.Path("d")));  // a native folder
  EXPECT_EQ(platform.CurrentDrive(), 0);
  EXPECT_EQ(platform.CurrentFolder(), tree.Path("d"));
  EXPECT_EQ(platform.NativePath("files"), tree.Path("d/files"));
}

TEST_F(PathsTest, StartsInTheProcessFolder) {
  ASSERT_EQ(chdir(tree.Path("c/KESTRUM/Servers").c_str()), 0);
  PosixPlatform inside(Drives());
  EXPECT_EQ(inside.CurrentDrive(), 'C');
  EXPECT_EQ(inside.CurrentFolder(), "C:\\KESTRUM\\Servers");

  ASSERT_EQ(chdir(tree.Root().c_str()), 0);
  PosixPlatform outside(Drives());
  EXPECT_EQ(outside.CurrentDrive(), 0);
  EXPECT_EQ(outside.CurrentFolder(), tree.Root());
  EXPECT_TRUE(outside.Exists("C\\kestrum"));  // relative to the native folder
}

TEST_F(PathsTest, TakesTheDriveMapFromTheEnvironment) {
  EXPECT_EQ(HostPaths::ParseDriveMap("C=/srv/station;D=/mnt/files"),
            (HostPaths::DriveMap{{'C', "/srv/station"}, {'D', "/mnt/files"}}));
  // Blanks, lower-case letters and trailing slashes are tolerated; entries
  // that are no drive mapping are skipped.
  EXPECT_EQ(HostPaths::ParseDriveMap(" c = /srv/x/ ;;junk;1=/y;E=relative;F=;G=/"),
            (HostPaths::DriveMap{{'C', "/srv/x"}, {'G', "/"}}));
  // A letter given twice keeps its first folder; every entry that loses
  // something is described for the operator.
  std::vector<std::string> problems;
  EXPECT_EQ(HostPaths::ParseDriveMap("C=/a; c=/b ;C=/a/;junk", &problems),
            (HostPaths::DriveMap{{'C', "/a"}}));
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "drive C: is mapped twice; /a is used, not /b",
                          "'junk' is no drive mapping (write it as C=/native/folder)"}));

  std::string map = "C=" + tree.Path("c") + ";D=" + tree.Path("d");
  ASSERT_EQ(setenv("KESTRUM_DRIVES", map.c_str(), 1), 0);
  PosixPlatform platform;
  unsetenv("KESTRUM_DRIVES");
  EXPECT_TRUE(platform.Exists("d:\\files\\report.txt"));
}

TEST_F(PathsTest, DriveMappedToTheNativeRoot) {
  PosixPlatform platform({{'R', "/"}});
  std::string host = "R:" + tree.Path("c/kestrum/servers");
  EXPECT_EQ(platform.NativePath(host), tree.Path("c/KESTRUM/Servers"));
  EXPECT_EQ(platform.NativePath("R:\\"), "/");
}

}  // namespace
