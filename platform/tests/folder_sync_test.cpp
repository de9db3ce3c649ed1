// A move the platform reports as made is on the disk: the folder it went
// to is synced after it, and a sync that fails makes the move fail.
// This test program stands in for the system's fsync(): calls from the
// platform come here, are noted by the folder or file they sync, and can be
// made to fail as a failing disk would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/temp_tree.h"
#include "platform/failure_reason.h"

namespace {

struct SyncWatch {
  bool watching = false;
  std::vector<std::string> synced;  // native paths, in order
  int failAt = 0;                   // the n-th sync from now fails (0: none)
  int failError = EIO;
};
SyncWatch watch;

std::string PathOf(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

extern "C" int fsync(int fd) {
  if (watch.watching) {
    watch.synced.push_back(PathOf(fd));
    if (watch.failAt > 0 && --watch.failAt == 0) {
      errno = watch.failError;
      return -1;
    }
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

class FolderSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("work/a.wrk", "reply");
    tree.WriteFile("mail/old.txt", "old");
    watch = SyncWatch{};
    watch.watching = true;
  }
  void TearDown() override { watch.watching = false; }

  std::string Native(const std::string& relative) const {
    char real[PATH_MAX];
    return realpath(tree.Path(relative).c_str(), real) ? real : tree.Path(relative);
  }

  TempTree tree;
  FakePlatform platform{{{'C', tree.Root()}}};
};

TEST_F(FolderSyncTest, AMoveIsSyncedInTheFolderItGoesTo) {
  struct Case {
    const char* name;
    bool placeNew;
    const char* to;
    std::vector<std::string> folders;  // synced, in order
  };
  const Case cases[] = {
      {"placed in another folder", true, "C:\\mail\\a.txt", {"mail"}},
      {"placed in its own folder", true, "C:\\work\\b.txt", {"work"}},
      {"renamed over a file", false, "C:\\mail\\old.txt", {"mail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree.WriteFile("work/a.wrk", "reply");
    watch.synced.clear();
    const bool moved = c.placeNew ? platform.PlaceNew("C:\\work\\a.wrk", c.to) == PlaceOutcome::Placed
                                  : platform.Rename("C:\\work\\a.wrk", c.to);
    ASSERT_TRUE(moved);
    std::vector<std::string> expected;
    for (const std::string& folder : c.folders) expected.push_back(Native(folder));
    EXPECT_EQ(watch.synced, expected);
  }
}

// A sync that fails: PlaceNew takes the file back to its old name and says
// Failed with the system's reason, so no record calls the move done; a
// Rename (whose replaced file is gone) says false.
TEST_F(FolderSyncTest, AFailedSyncFailsTheMove) {
  for (int error : {EIO, ENOSPC}) {
    SCOPED_TRACE(error);
    tree.WriteFile("work/a.wrk", "reply");
    NoteFailureReason("");
    watch.failAt = 1;
    watch.failError = error;
    EXPECT_EQ(platform.PlaceNew("C:\\work\\a.wrk", "C:\\mail\\a.txt"), PlaceOutcome::Failed);
    EXPECT_EQ(LastFailureReason(), ErrnoReason(error));
    EXPECT_EQ(tree.ReadFile("work/a.wrk"), "reply");
    EXPECT_FALSE(tree.Exists("mail/a.txt"));
    // Nothing of the failure sticks: the next try places it.
    EXPECT_EQ(platform.PlaceNew("C:\\work\\a.wrk", "C:\\mail\\a.txt"), PlaceOutcome::Placed);
    ASSERT_TRUE(platform.Delete("C:\\mail\\a.txt"));
  }
  tree.WriteFile("work/a.wrk", "reply");
  watch.failAt = 1;
  watch.failError = EIO;
  EXPECT_FALSE(platform.Rename("C:\\work\\a.wrk", "C:\\mail\\old.txt"));
  EXPECT_EQ(LastFailureReason(), "Input/output error");
}

}  // namespace
