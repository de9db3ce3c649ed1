#include "host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/arvet_path_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "station" / "Kestrum" / "7decode");
    fs::create_directories(root_ / "files");
    touch(root_ / "station" / "Kestrum" / "7decode" / "test.zip");
    touch(root_ / "station" / "Kestrum" / "7decode" / "TEST.zip");
    touch(root_ / "station" / "Kestrum" / "7decode" / "Other.ZIP");
    touch(root_ / "files" / "a.zip");
    touch(root_ / "outside.zip");
    map_ = "C=" + (root_ / "station").string() + ";d=" + (root_ / "files").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path root_;
  std::string map_;
};

TEST_F(HostPathTest, ResolvesHostPathsThroughTheDriveMap) {
  const fs::path decode = root_ / "station" / "Kestrum" / "7decode";
  struct Case {
    std::string host;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {R"(C:\Kestrum\7decode\test.zip)", decode / "test.zip"},
      // exact spelling wins over a case-insensitive match
      {R"(C:\Kestrum\7decode\TEST.zip)", decode / "TEST.zip"},
      // neither "Test.Zip" exists: the lowest case-insensitive match is taken
      {R"(C:\KESTRUM\7DECODE\Test.Zip)", decode / "TEST.zip"},
      {R"(c:\kestrum\7decode\other.zip)", decode / "Other.ZIP"},
      {"C:/KESTRUM//7decode\\OTHER.zip", decode / "Other.ZIP"},
      {R"(C:\KESTRUM\.\7decode\)", decode},
      {R"(D:\A.ZIP)", root_ / "files" / "a.zip"},
      {"C:", root_ / "station"},
      {R"(C:\Kestrum\7decode\missing.zip)", std::nullopt},
      {R"(C:\Kestrum\7decode\test.zip\inner)", std::nullopt},
      {R"(C:\Kestrum\..\..\outside.zip)", std::nullopt},
      {R"(E:\A.ZIP)", std::nullopt},
      {"", std::nullopt},
      // native paths are taken as written, without case matching
      {(root_ / "files" / "a.zip").string(), root_ / "files" / "a.zip"},
      {(root_ / "FILES" / "a.zip").string(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arvet::resolve_host_path(c.host, map_), c.expected) << c.host;
  }
}

TEST_F(HostPathTest, OddDriveMapEntriesAreIgnored) {
  const std::string map = ";;C;X=;C=" + (root_ / "files").string() + ";C=" + (root_ / "station").string();
  EXPECT_EQ(arvet::resolve_host_path(R"(C:\A.ZIP)", map), root_ / "files" / "a.zip");
  EXPECT_EQ(arvet::resolve_host_path(R"(X:\A.ZIP)", map), std::nullopt);
  EXPECT_EQ(arvet::resolve_host_path(R"(C:\A.ZIP)", ""), std::nullopt);
}

}  // namespace
