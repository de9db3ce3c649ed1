#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/temp_tree.h"
#include "platform/failure_reason.h"

namespace {

std::string ReadAll(Platform& platform, const std::string& path) {
  auto file = platform.Open(path, FileMode::Read);
  if (!file) return "<cannot open>";
  std::string text(static_cast<std::size_t>(file->Size()), '\0');
  std::size_t got = 0;
  if (!file->Read(text.data(), text.size(), got)) return "<read error>";
  text.resize(got);
  return text;
}

bool WriteAll(Platform& platform, const std::string& path, FileMode mode,
              const std::string& text) {
  auto file = platform.Open(path, mode);
  return file && file->Write(text.data(), text.size());
}

class PlatformTest : public ::testing::Test {
 protected:
  TempTree tree;
  FakePlatform platform{{{'C', tree.Root()}}};
};

TEST_F(PlatformTest, NewFileTakesTheNameOfOneDifferingOnlyInCase) {
  tree.WriteFile("Mail/Msg.TXT", "old contents");
  ASSERT_TRUE(WriteAll(platform, "C:\\mail\\msg.txt", FileMode::Write, "new"));
  EXPECT_EQ(tree.List("Mail"), std::vector<std::string>{"Msg.TXT"});
  EXPECT_EQ(tree.ReadFile("Mail/Msg.TXT"), "new");

  ASSERT_TRUE(WriteAll(platform, "C:\\MAIL\\MSG.txt", FileMode::Append, "er"));
  EXPECT_EQ(tree.ReadFile("Mail/Msg.TXT"), "newer");

  EXPECT_FALSE(platform.CreateFolder("C:\\MAIL"));   // already there as "Mail"
  EXPECT_TRUE(platform.CreateFolder("C:\\mail\\Sub"));
  EXPECT_FALSE(platform.CreateFolder("c:\\mail\\sub"));
  EXPECT_EQ(tree.List("Mail"), (std::vector<std::string>{"Msg.TXT", "Sub"}));
}

TEST_F(PlatformTest, OpenModes) {
  tree.WriteFile("in.txt", "0123456789");

  EXPECT_EQ(ReadAll(platform, "C:\\IN.TXT"), "0123456789");
  EXPECT_EQ(platform.Open("C:\\none.txt", FileMode::Read), nullptr);
  EXPECT_EQ(platform.Open("C:\\none.txt", FileMode::ReadWrite), nullptr);
  EXPECT_EQ(platform.Open("C:\\nofolder\\x.txt", FileMode::Write), nullptr);
  EXPECT_EQ(platform.Open("Q:\\x.txt", FileMode::Write), nullptr);  // unmapped drive
  EXPECT_EQ(platform.Open("C:\\", FileMode::Read), nullptr);          // a folder

  {
    auto file = platform.Open("c:\\in.txt", FileMode::ReadWrite);  // keeps the contents
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Seek(4));
    ASSERT_TRUE(file->Write("ab", 2));
    EXPECT_EQ(file->Tell(), 6);
    EXPECT_EQ(file->Size(), 10);
    char byte = 0;
    std::size_t got = 0;
    EXPECT_TRUE(file->Read(&byte, 1, got));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(byte, '6');
  }
  EXPECT_EQ(tree.ReadFile("in.txt"), "0123ab6789");

  {
    auto file = platform.Open("C:\\in.txt", FileMode::Append);  // writes go to the end
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Seek(0));
    ASSERT_TRUE(file->Write("!", 1));
  }
  EXPECT_EQ(tree.ReadFile("in.txt"), "0123ab6789!");

  ASSERT_TRUE(WriteAll(platform, "C:\\in.txt", FileMode::Write, "x"));  // truncates
  EXPECT_EQ(tree.ReadFile("in.txt"), "x");

  char byte = 0;
  auto readOnly = platform.Open("C:\\in.txt", FileMode::Read);
  EXPECT_FALSE(readOnly->Write("y", 1));
  std::size_t got = 0;
  EXPECT_TRUE(readOnly->Read(&byte, 1, got));
  EXPECT_EQ(got, 1u);
  EXPECT_TRUE(readOnly->Read(&byte, 1, got));  // the end is no error
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(readOnly->Close());
}

TEST_F(PlatformTest, CreateNewNeverTakesAnExistingName) {
  tree.WriteFile("Mail/22300B84.TXT", "theirs");
  EXPECT_EQ(platform.Open("C:\\mail\\22300b84.txt", FileMode::CreateNew), nullptr);
  EXPECT_EQ(tree.ReadFile("Mail/22300B84.TXT"), "theirs");
  auto file = platform.Open("C:\\mail\\22300b85.txt", FileMode::CreateNew);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write("ours", 4));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(tree.ReadFile("Mail/22300b85.txt"), "ours");
  EXPECT_EQ(platform.Open("C:\\MAIL\\22300B85.TXT", FileMode::CreateNew), nullptr);
}

TEST_F(PlatformTest, RenameReplacesAndKeepsTheIndexTrue) {
  tree.WriteFile("Dec/Old.BIN", "old");
  tree.WriteFile("Dec/tmp.part", "new");
  EXPECT_TRUE(platform.Rename("C:\\dec\\TMP.PART", "C:\\DEC\\old.bin"));
  EXPECT_EQ(tree.List("Dec"), std::vector<std::string>{"Old.BIN"});
  EXPECT_EQ(tree.ReadFile("Dec/Old.BIN"), "new");
  EXPECT_FALSE(platform.Exists("C:\\dec\\tmp.part"));
  EXPECT_TRUE(platform.Exists("C:\\dec\\OLD.bin"));
  EXPECT_FALSE(platform.Rename("C:\\dec\\none", "C:\\dec\\x"));
  EXPECT_FALSE(platform.Rename("C:\\dec\\old.bin", "C:\\nofolder\\x"));
}

TEST_F(PlatformTest, SameFileHoweverSpelled) {
  tree.WriteFile("Mail/a.txt", "a");
  tree.WriteFile("Mail/b.txt", "a");
  ASSERT_TRUE(platform.SetCurrentFolder("C:\\MAIL"));
  EXPECT_TRUE(platform.SameFile("C:\\mail\\A.TXT", "a.txt"));
  EXPECT_TRUE(platform.SameFile("C:\\mail\\..\\MAIL\\a.txt", tree.Path("Mail/a.txt")));
  EXPECT_FALSE(platform.SameFile("C:\\mail\\a.txt", "C:\\mail\\b.txt"));
  EXPECT_FALSE(platform.SameFile("C:\\mail\\a.txt", "C:\\mail\\none.txt"));
}

TEST_F(PlatformTest, LockIsExclusiveUntilReleased) {
  using State = LockAttempt::State;
  LockAttempt held = platform.TryLock("C:\\station.lck");
  ASSERT_EQ(held.state, State::Held);
  EXPECT_EQ(platform.TryLock("C:\\STATION.LCK").state, State::Busy);  // another descriptor: refused
  pid_t child = fork();
  if (child == 0) _exit(platform.TryLock("C:\\station.lck").state == State::Busy ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the lock";
  // Who holds it can be read meanwhile.
  ASSERT_TRUE(held.lock->Describe("ostrel since 14:07:00\n"));
  EXPECT_EQ(tree.ReadFile("station.lck"), "ostrel since 14:07:00\n");
  held.lock.reset();
  EXPECT_EQ(platform.TryLock("C:\\station.lck").state, State::Held);
  // A lock file that can't be made or opened is no holder to wait for.
  const LockAttempt noFolder = platform.TryLock("C:\\nofolder\\station.lck");
  EXPECT_EQ(noFolder.state, State::Unusable);
  EXPECT_NE(noFolder.why.find("nofolder"), std::string::npos) << noFolder.why;
  tree.MakeFolder("folder.lck");
  EXPECT_EQ(platform.TryLock("C:\\folder.lck").state, State::Unusable);
}

// The lock stays the holder's alone when an operator deletes the lock file
// while it is held, or moves another file into its place: the next run
// waits rather than lock the new file and work beside the holder.
TEST_F(PlatformTest, LockHoldsWhenItsFileIsDeletedOrReplaced) {
  using State = LockAttempt::State;
  const std::vector<std::pair<const char*, std::function<void()>>> spoilers = {
      {"deleted", [&] { ASSERT_EQ(unlink(tree.Path("station.lck").c_str()), 0); }},
      {"replaced", [&] {
         tree.WriteFile("other.lck", "");
         ASSERT_EQ(rename(tree.Path("other.lck").c_str(), tree.Path("station.lck").c_str()), 0);
       }},
  };
  for (const auto& [name, spoil] : spoilers) {
    SCOPED_TRACE(name);
    LockAttempt held = platform.TryLock("C:\\station.lck");
    ASSERT_EQ(held.state, State::Held);
    spoil();
    pid_t child = fork();
    if (child == 0) _exit(platform.TryLock("C:\\station.lck").state == State::Busy ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the lock";
    held.lock.reset();
    LockAttempt next = platform.TryLock("C:\\station.lck");
    ASSERT_EQ(next.state, State::Held);
    // Held on the file the path names now, which the holder's line reaches.
    ASSERT_TRUE(next.lock->Describe("tamsel\n"));
    EXPECT_EQ(tree.ReadFile("station.lck"), "tamsel\n");
  }
}

// Nothing but a regular file is opened: a pipe (which would hold the run
// until someone writes to it, or reads it) or a device (a read without
// end) under a name the programs read or write is refused at once, with
// the reason; the profile reader falls back to its default.
TEST_F(PlatformTest, OpensOnlyRegularFiles) {
  ASSERT_EQ(mkfifo(tree.Path("dirc.txt").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", tree.Path("Ostrel.ini").c_str()), 0);
  tree.WriteFile("real.txt", "text");
  ASSERT_EQ(symlink(tree.Path("real.txt").c_str(), tree.Path("linked.txt").c_str()), 0);
  for (const char* path : {"C:\\DIRC.TXT", "C:\\ostrel.ini"}) {
    for (FileMode mode : {FileMode::Read, FileMode::ReadWrite, FileMode::Write, FileMode::Append}) {
      SCOPED_TRACE(std::string(path) + " mode " + std::to_string(static_cast<int>(mode)));
      NoteFailureReason("");
      EXPECT_EQ(platform.Open(path, mode), nullptr);
      EXPECT_NE(LastFailureReason().find("not a plain file"), std::string::npos) << LastFailureReason();
    }
  }
  EXPECT_EQ(platform.ReadProfileString("s", "k", "fallback", "C:\\Ostrel.ini"), "fallback");
  EXPECT_EQ(platform.ReadProfileString("s", "k", "fallback", "C:\\dirc.txt"), "fallback");
  // A link to a regular file is one.
  EXPECT_EQ(ReadAll(platform, "C:\\LINKED.TXT"), "text");
  tree.MakeFolder("folder");
  ASSERT_EQ(symlink(tree.Path("folder").c_str(), tree.Path("link").c_str()), 0);
  ASSERT_EQ(symlink(tree.Path("none").c_str(), tree.Path("dangling").c_str()), 0);
  EXPECT_TRUE(platform.IsLink("C:\\LINK"));
  EXPECT_TRUE(platform.IsLink("C:\\linked.txt"));
  EXPECT_TRUE(platform.IsLink("C:\\dangling"));
  EXPECT_FALSE(platform.IsLink("C:\\folder"));
  EXPECT_FALSE(platform.IsLink("C:\\real.txt"));
  EXPECT_FALSE(platform.IsLink("C:\\none"));
}

// A file moved into place never replaces one that got there first, in any
// letter case; a free name takes it whole.
TEST_F(PlatformTest, PlaceNewNeverReplaces) {
  tree.WriteFile("work/a.wrk", "new");
  tree.WriteFile("mail/22300B84.TXT", "first");
  EXPECT_EQ(platform.PlaceNew("C:\\work\\a.wrk", "C:\\mail\\22300b84.txt"), PlaceOutcome::Taken);
  EXPECT_EQ(tree.ReadFile("mail/22300B84.TXT"), "first");
  EXPECT_EQ(platform.PlaceNew("C:\\work\\a.wrk", "C:\\mail\\22300b85.txt"), PlaceOutcome::Placed);
  EXPECT_EQ(tree.ReadFile("mail/22300b85.txt"), "new");
  EXPECT_FALSE(tree.Exists("work/a.wrk"));
  EXPECT_EQ(platform.PlaceNew("C:\\work\\a.wrk", "C:\\mail\\x.txt"), PlaceOutcome::Failed);
}

// A large folder is not listed for a few look-ups: each name's other
// spellings are tried one by one, with the same answers as the index.
TEST_F(PlatformTest, LargeFolderIsNotListedForAFewLookUps) {
  tree.MakeFolder("Send");
  for (int i = 0; i < 3000; ++i) tree.WriteFile("Send/" + std::to_string(100000 + i) + ".txt", "");
  struct stat info {};
  ASSERT_EQ(stat(tree.Path("Send").c_str(), &info), 0);
  ASSERT_GE(info.st_size, HostPaths::kLargeFolderBytes) << "this file system keeps folders small";
  tree.WriteFile("Send/22300B84.Txt", "the host's");
  tree.WriteFile("Send/ab.TXT", "one");
  tree.WriteFile("Send/AB.txt", "two");
  auto& paths = platform.Paths();
  ASSERT_TRUE(platform.Exists("C:\\send"));  // the folder above is small and indexed
  const auto scans = paths.FolderScans();
  EXPECT_EQ(platform.NativePath("C:\\send\\22300b84.TXT"), tree.Path("Send/22300B84.Txt"));
  EXPECT_EQ(platform.NativePath("C:\\send\\Ab.txt"), tree.Path("Send/AB.txt"));  // the first in byte order
  EXPECT_FALSE(platform.Exists("C:\\send\\22300b85.txt"));
  tree.WriteFile("Send/22300B85.TXT", "added a moment ago by the host");
  EXPECT_TRUE(platform.Exists("C:\\send\\22300b85.txt"));
  EXPECT_EQ(paths.FolderScans(), scans) << "a few look-ups listed the large folder";
  // A process that goes on looking up names there builds the index once,
  // when it has spent about what a listing costs (the folder's time older
  // than the clock tick, so that the index is trusted), and it gives the
  // same answers.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int lookUps = 0;
  while (paths.FolderScans() == scans && lookUps < 5000)
    EXPECT_FALSE(platform.Exists("C:\\send\\" + std::to_string(lookUps++) + "x.TXT"));
  EXPECT_GT(lookUps, 50);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(platform.Exists("C:\\send\\" + std::to_string(i) + "y.TXT"));
  EXPECT_EQ(paths.FolderScans(), scans + 1);
  EXPECT_EQ(platform.NativePath("C:\\send\\Ab.txt"), tree.Path("Send/AB.txt"));
  // A name of many letters is looked up through the index.
  tree.WriteFile("Send/AbcdefghijklmnopQ.txt", "");
  EXPECT_TRUE(platform.Exists("C:\\send\\abcdefghijklmnopq.TXT"));
}

TEST_F(PlatformTest, DeletesAndRemovesFolders) {
  tree.WriteFile("Box/a.txt", "a");
  tree.MakeFolder("Empty");

  EXPECT_FALSE(platform.Delete("C:\\box"));           // a folder is no file
  EXPECT_FALSE(platform.RemoveFolder("C:\\box"));     // not empty
  EXPECT_FALSE(platform.RemoveFolder("C:\\box\\A.TXT"));  // a file is no folder
  EXPECT_FALSE(platform.RemoveFolder("C:\\"));         // never a drive's root
  EXPECT_TRUE(platform.Delete("C:\\box\\A.TXT"));
  EXPECT_FALSE(platform.Delete("C:\\box\\A.TXT"));
  EXPECT_FALSE(platform.Exists("C:\\box\\a.txt"));
  EXPECT_TRUE(platform.RemoveFolder("c:\\BOX"));
  EXPECT_TRUE(platform.RemoveFolder("C:\\empty"));
  EXPECT_TRUE(tree.List().empty());
}

// The index of a folder must follow changes made behind the layer's back,
// and must not be rebuilt for look-ups while the folder stays as it is.
TEST_F(PlatformTest, FolderIndexFollowsTheDiskWithoutRescanning) {
  tree.WriteFile("Box/22300B84.TXT", "");
  // Let the folder's time age beyond the clock tick, so that the first scan
  // is trusted and only a change of that time can make the index refresh.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  auto& paths = platform.Paths();
  EXPECT_TRUE(platform.Exists("C:\\box\\22300b84.txt"));
  const auto scans = paths.FolderScans();
  for (int i = 0x85; i < 0x85 + 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "C:\\Box\\22300b%02x.txt", i);
    EXPECT_FALSE(platform.Exists(name));
  }
  EXPECT_EQ(paths.FolderScans(), scans) << "probing absent names rescanned the folder";

  tree.WriteFile("Box/new.txt", "made by another program");
  EXPECT_TRUE(platform.Exists("C:\\BOX\\NEW.TXT"));
  std::remove(tree.Path("Box/new.txt").c_str());
  EXPECT_FALSE(platform.Exists("C:\\BOX\\NEW.TXT"));

  // Changes made through the layer show at once; and a change made by
  // someone else in the same clock tick as ours (the 7PLUS engine writes
  // into the folder right after we do) is not missed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(platform.Exists("C:\\Box\\OWN.TXT"));
  ASSERT_TRUE(WriteAll(platform, "C:\\Box\\own.txt", FileMode::Write, "mine"));
  tree.WriteFile("Box/engine.out", "written behind the layer's back");
  EXPECT_TRUE(platform.Exists("C:\\Box\\OWN.TXT"));
  EXPECT_TRUE(platform.Exists("C:\\Box\\ENGINE.OUT"));
  ASSERT_TRUE(platform.Delete("c:\\box\\own.TXT"));
  EXPECT_FALSE(platform.Exists("C:\\Box\\OWN.TXT"));

  // Our own change drops the index; once the folder's time has aged past the
  // clock tick, the look-ups after it rebuild it once, not once each.
  ASSERT_TRUE(WriteAll(platform, "C:\\Box\\mine.txt", FileMode::Write, "mine"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto beforeProbes = paths.FolderScans();
  for (const char* absent : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
    EXPECT_FALSE(platform.Exists(std::string("C:\\Box\\") + absent));
  EXPECT_TRUE(platform.Exists("C:\\Box\\MINE.TXT"));
  EXPECT_EQ(paths.FolderScans(), beforeProbes + 1);
}

// Writing message after message into a large mail folder does not list it
// again for every message, and still sees what another program adds in the
// same clock tick, which leaves the folder's time as our write set it.
TEST_F(PlatformTest, OwnFilesInALargeFolderDoNotListItEachTime) {
  for (int i = 0; i < 3000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Big/%08x.txt", 0x50000000 + i);
    tree.WriteFile(name, "");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto& paths = platform.Paths();
  // Probe absent names until the spellings tried have cost a listing and
  // the index is built.
  const auto unindexed = paths.FolderScans();
  for (unsigned n = 0; paths.FolderScans() == unindexed && n < 100000; ++n) {
    char name[40];
    std::snprintf(name, sizeof name, "C:\\Big\\%08X.TXT", 0x60000000u + n);
    EXPECT_FALSE(platform.Exists(name));
  }
  ASSERT_EQ(paths.FolderScans(), unindexed + 1);

  const auto scans = paths.FolderScans();
  for (const char* own : {"C:\\Big\\own1.txt", "C:\\Big\\own2.txt", "C:\\Big\\own3.txt"}) {
    EXPECT_FALSE(platform.Exists(own));
    ASSERT_TRUE(WriteAll(platform, own, FileMode::CreateNew, "mine"));
  }
  struct stat folder {};
  ASSERT_EQ(stat(tree.Path("Big").c_str(), &folder), 0);
  tree.WriteFile("Big/Engine.Out", "written behind the layer's back");
  const struct timespec sameTick[2] = {folder.st_atim, folder.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("Big").c_str(), sameTick, 0), 0);

  EXPECT_TRUE(platform.Exists("C:\\Big\\OWN2.TXT"));
  EXPECT_TRUE(platform.Exists("C:\\Big\\engine.out"));
  EXPECT_FALSE(platform.Exists("C:\\Big\\own4.txt"));
  EXPECT_FALSE(platform.Exists("C:\\Big\\50000000.srv"));
  EXPECT_TRUE(platform.Exists("C:\\Big\\50000BB7.TXT"));
  EXPECT_EQ(paths.FolderScans(), scans) << "our own files made the folder be listed again";
}

TEST_F(PlatformTest, ListsFoldersByPattern) {
  tree.WriteFile("List/22300B84.TXT", "12345");
  tree.WriteFile("List/22300b85.txt", "");
  tree.WriteFile("List/notes.Txt", "");
  tree.WriteFile("List/readme", "");
  tree.WriteFile("List/a.b.c", "");
  tree.MakeFolder("List/Sub");

  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*", {"22300B84.TXT", "22300b85.txt", "a.b.c", "notes.Txt", "readme", "Sub"}},
      {"*.*", {"22300B84.TXT", "22300b85.txt", "a.b.c", "notes.Txt", "readme", "Sub"}},
      {"*.txt", {"22300B84.TXT", "22300b85.txt", "notes.Txt"}},
      {"2230?B8?.TXT", {"22300B84.TXT", "22300b85.txt"}},
      {"*B84*", {"22300B84.TXT"}},
      {"*.c", {"a.b.c"}},
      {"README", {"readme"}},
      {"?", {}},
      {"x*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> names;
    for (const auto& entry : platform.ListFolder("C:\\LIST", c.pattern)) names.push_back(entry.name);
    EXPECT_EQ(names, c.names);
  }

  auto entries = platform.ListFolder("c:/list", "*");
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].size, 5);
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_TRUE(entries[5].isFolder);
  EXPECT_TRUE(platform.ListFolder("C:\\nothere", "*").empty());
}

// A program that writes its arguments, one per line, and where its standard
// output went, to the file named by its first argument.
const char kEchoScript[] =
    "#!/bin/sh\n"
    "out=$1; shift\n"
    "where=$(readlink /proc/$$/fd/1)\n"
    "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo \"$where\"; } > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

TEST(StartHidden, RunsTheProgramWithItsArgumentsAsGiven) {
  TempTree tree;
  PosixPlatform platform({{'C', tree.Root()}});
  tree.WriteFile("Bin/echoargs", kEchoScript);
  ASSERT_EQ(chmod(tree.Path("Bin/echoargs").c_str(), 0755), 0);

  const std::string out = tree.Path("out.txt");
  auto echo = platform.StartHidden("C:\\BIN\\ECHOARGS", {out, "two words", "semi;colon", "$HOME", "'q'", ""});
  ASSERT_TRUE(echo);
  for (int i = 0; i < 500 && !tree.Exists("out.txt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(tree.ReadFile("out.txt"),
            "[two words]\n[semi;colon]\n[$HOME]\n['q']\n[]\n/dev/null\n");
  // Once seen to have ended, the program is reaped: no zombie is left.
  for (int i = 0; i < 500 && echo->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(echo->Running());
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A program still at work is ended with what it started, before it can
// write what it was about to.
TEST(StartHidden, EndStopsTheProgramAndItsChildren) {
  TempTree tree;
  PosixPlatform platform({{'C', tree.Root()}});
  tree.WriteFile("slow", "#!/bin/sh\nsleep 1\n: > \"$1\"\n");
  ASSERT_EQ(chmod(tree.Path("slow").c_str(), 0755), 0);
  auto slow = platform.StartHidden("C:\\slow", {tree.Path("late.txt")});
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->Running());
  EXPECT_TRUE(slow->End());
  EXPECT_FALSE(slow->Running());
  EXPECT_TRUE(slow->End());  // ending an ended program is no failure
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(tree.Exists("late.txt"));
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(StartHidden, FailsForAProgramThatCannotRun) {
  TempTree tree;
  PosixPlatform platform({{'C', tree.Root()}});
  tree.WriteFile("plain.txt", "not a program");
  tree.WriteFile("broken", "#!/nonexistent/interpreter\n");
  ASSERT_EQ(chmod(tree.Path("broken").c_str(), 0755), 0);

  EXPECT_FALSE(platform.StartHidden("C:\\missing", {}));
  EXPECT_FALSE(platform.StartHidden("C:\\plain.txt", {}));  // not executable
  EXPECT_FALSE(platform.StartHidden("C:\\", {}));           // a folder
  EXPECT_FALSE(platform.StartHidden("C:\\broken", {}));     // exec itself fails
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(MessageBox, IsOneLineOnStandardError) {
  PosixPlatform platform(HostPaths::DriveMap{});
  ::testing::internal::CaptureStderr();
  platform.ShowMessageBox("Cannot open\r\nthe file\nnow", "Ostrel", BoxIcon::Error);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ostrel: Cannot open the file now\n");
}

TEST(FakePlatform, RecordsInsteadOfActing) {
  TempTree tree;
  FakePlatform fake({{'C', tree.Root()}});
  EXPECT_EQ(fake.CurrentFolder(), "C:\\");

  // A program waiting for a file that another program drops after a while.
  fake.onSleep = [&](int) {
    if (fake.sleeps.size() == 3) tree.WriteFile("ready.flg", "");
  };
  while (!fake.Exists("READY.FLG")) fake.Sleep(1000);
  EXPECT_EQ(fake.sleeps, (std::vector<int>{1000, 1000, 1000}));

  fake.SetNow({2001, 2, 3, 4, 5, 6});
  EXPECT_EQ(fake.Now().year, 2001);
  EXPECT_EQ(fake.Now().second, 6);

  fake.ShowMessageBox("text", "caption", BoxIcon::Warning);
  ASSERT_EQ(fake.messageBoxes.size(), 1u);
  EXPECT_EQ(fake.messageBoxes[0].icon, BoxIcon::Warning);

  EXPECT_TRUE(fake.StartHidden("C:\\ready.flg", {"a"}));  // exists: taken as started
  EXPECT_FALSE(fake.StartHidden("C:\\none.exe", {}));
  fake.onStart = [&](const std::string&, const std::vector<std::string>& arguments) {
    tree.WriteFile("result.txt", arguments.at(0));
    return true;
  };
  EXPECT_TRUE(fake.StartHidden("C:\\none.exe", {"done"}));
  EXPECT_EQ(tree.ReadFile("result.txt"), "done");
  ASSERT_EQ(fake.started.size(), 3u);
  EXPECT_EQ(fake.started[2].program, "C:\\none.exe");
  EXPECT_EQ(fake.started[2].arguments, std::vector<std::string>{"done"});
}

}  // namespace
