// Ostrel's driver on a copy of the sample station, against the fake platform.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/run_record.h"
#include "common/text_util.h"
#include "ostrel/run/program_entry.h"
#include "tests/station_fixture.h"

namespace {

const char kPlain[] = "P\nN0CALL\nN1ABC\nN9XYZ.#NE.USA.NOAM\nHello\nJust words.\n";

using DriverTest = StationTest;

TEST_F(DriverTest, PlainMessageLeavesAnEmptyRunReportAndNothingElse) {
  std::string path = Receive("2230.txt", kPlain);
  EXPECT_EQ(RunOstrel(path + " KR0041"), "");
  EXPECT_EQ(RunReport(), "0 0");
  EXPECT_TRUE(Files("mail/send").empty());
  EXPECT_EQ(Files("mail/receive/N0CALL"), std::vector<std::string>{"2230.txt"});
  EXPECT_FALSE(Has("servers/receive/Ostrel.log"));  // debug is off
  EXPECT_TRUE(platform.statusTitles.empty());
  EXPECT_TRUE(platform.messageBoxes.empty());
}

// Runs that end before their work leave no report, and not the earlier
// run's either: the host never reads its numbers as theirs. The boxes come
// once the station is free again.
TEST_F(DriverTest, RunsThatEndBeforeTheReport) {
  struct Case {
    const char* what;
    std::function<void(TempTree&)> arrange;
    std::string commandLine;
    std::string boxCaption;  // empty: no box
    std::string boxText;
  };
  std::string path = Receive("m.txt", kPlain);
  std::vector<Case> cases = {
      {"message missing", [](TempTree&) {}, "C:\\KESTRUM\\mail\\receive\\N0CALL\\none.txt KR1", "", ""},
      {"wrong version",
       [](TempTree& t) { t.WriteFile("KESTRUM/servers/receive/Ostrel.ini", "v = 17\r\n"); },
       path + " KR1", "Ostrel", "Wrong Config File Version\nBad INI file"},
      {"no configuration",
       [](TempTree& t) { std::remove(t.Path("KESTRUM/servers/receive/Ostrel.ini").c_str()); },
       path + " KR1", "Ostrel", "Config File Missing\nC:\\KESTRUM\\servers\\receive\\Ostrel.ini"},
  };
  for (const Case& c : cases) {
    platform.messageBoxes.clear();
    c.arrange(tree);
    Write("servers/receive/Ostrel.rep", "2\r\n3\r\n");
    RunOstrel(c.commandLine);
    EXPECT_FALSE(Has("servers/receive/Ostrel.rep")) << c.what;
    EXPECT_FALSE(Has("servers/receive/send.bin")) << c.what;
    if (c.boxCaption.empty()) {
      EXPECT_TRUE(platform.messageBoxes.empty()) << c.what;
    } else {
      ASSERT_EQ(platform.messageBoxes.size(), 1u) << c.what;
      EXPECT_EQ(platform.messageBoxes[0].caption, c.boxCaption) << c.what;
      EXPECT_EQ(platform.messageBoxes[0].icon, BoxIcon::Error) << c.what;
      EXPECT_EQ(platform.messageBoxes[0].text, c.boxText) << c.what;
    }
  }
}

TEST_F(DriverTest, PathOutsideTheHostFolderWritesNothing) {
  tree.WriteFile("elsewhere/m.txt", Crlf(kPlain));
  std::string problem = RunOstrel("C:\\elsewhere\\m.txt KR0041");
  EXPECT_NE(problem.find("no Kestrum folder"), std::string::npos) << problem;
  EXPECT_EQ(tree.List("elsewhere"), std::vector<std::string>{"m.txt"});
  EXPECT_FALSE(Has("servers/receive/Ostrel.rep"));
}

TEST_F(DriverTest, InfoWritesOnlyTheInformationFile) {
  ASSERT_TRUE(platform.SetCurrentFolder("C:\\KESTRUM"));
  RunOstrel("/INFO");
  EXPECT_EQ(Read("servers/receive/Ostrel.txt").rfind(
                "Ostrel is an Ack/Cor/Err/7+ & Reqfil server for Kestrum\r\n\r\n", 0),
            0u);
  EXPECT_FALSE(Has("servers/receive/Ostrel.rep"));
  ASSERT_TRUE(platform.SetCurrentFolder("C:\\"));
  RunOstrel("/info");  // no servers\receive below the root: the "Bad File" box
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, "servers\\receive\\Ostrel.txt");
  EXPECT_EQ(platform.messageBoxes[0].caption, "Bad File");
}

TEST_F(DriverTest, DebugLogTracesTheRunInOrder) {
  EnableDebug();
  std::string path = Receive("m.txt", kPlain);
  RunOstrel(path + " KR0041");
  std::string log = Read("servers/receive/Ostrel.log");
  const std::string expected = Crlf(
      "********Start of DEBUG Info**********\n"
      "$MYCALL - N0CALL\n command line - " + path + " KR0041\n"
      "Read 0 parts waiting to be sent\n0 parts sent today\n"
      "Read Language file as english.txt\n"
      "Found sender as :- N1ABC\n"
      "Found bbs of sender as :- N9XYZ.#NE.USA.NOAM\n"
      "BBS that are counted as Local\nN0BBS\nN0BBX\n"
      "Mail update : 7+ Sent today 0 To send 0 : Added this run 0\n"
      "******** END of Debug info ***********\n");
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(platform.statusTitles.empty());  // labels show in debug mode
}

TEST_F(DriverTest, HomeBbsSenderEndsWithTheHomeLine) {
  EnableDebug();
  std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nn0bbx.#NE\nHi\n");
  RunOstrel(path + " KR0041");
  std::string log = Read("servers/receive/Ostrel.log");
  EXPECT_NE(log.find("At a 'Home BBS' All parts sent By Hour.. NOT added to queue!\r\n"),
            std::string::npos);
}

TEST_F(DriverTest, TwoBlanksMakeTheIdAnEmptyWord) {
  EnableDebug();
  std::string path = Receive("m.txt", kPlain);
  RunOstrel(path + "  KR0041");
  EXPECT_NE(Read("servers/receive/Ostrel.log").find(" command line - " + path + " \r\n"),
            std::string::npos);
}

TEST_F(DriverTest, LogsThatCantBeOpenedDoNotStopTheRun) {
  EnableDebug();
  // Folders where the logs should be: neither can be opened for appending.
  tree.MakeFolder("KESTRUM/servers/receive/Ostrel.log");
  tree.MakeFolder("KESTRUM/request.log");
  std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ\n/REQFIL A.ZIP\n/ack\n");
  RunOstrel(path + " KR0041");
  EXPECT_EQ(RunReport(), "0 2");  // the acknowledgement and the request's answer still went out
  EXPECT_EQ(Files("mail/send").size(), 2u);
}

// One run at a time: a run that finds the station held waits for it as
// long as it is held, saying so every minute with who holds it, and never
// goes on unlocked; a lock file that can't be used stops the run at once.
TEST_F(DriverTest, ARunWaitsForTheStationAsLongAsItIsHeld) {
  EnableDebug();
  std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHello\n/ack\n");
  {
    LockAttempt held = platform.TryLock("C:\\KESTRUM\\servers.lck");
    ASSERT_EQ(held.state, LockAttempt::State::Held);
    ASSERT_TRUE(held.lock->Describe("tamsel since 14:06:00 for C:\\KESTRUM\\mail\\bulls\\b.txt\n"));
    platform.onSleep = [&](int) {
      if (platform.sleeps.size() == 1300) held.lock.reset();  // the other run ends after 130 s
    };
    RunOstrel(path + " KR0041");
    EXPECT_EQ(platform.sleeps.size(), 1300u);
    const std::string log = Read("servers/receive/Ostrel.log");
    EXPECT_NE(log.find("Waited 1 min for the station: tamsel since 14:06:00 for C:\\KESTRUM\\mail\\bulls\\b.txt "
                       "holds it."),
              std::string::npos) << log;
    EXPECT_NE(log.find("Waited 2 min for the station"), std::string::npos);
    EXPECT_NE(log.find("Waited 130.0 s for another run to finish\r\n"), std::string::npos);
    EXPECT_EQ(RunReport(), "0 1");
  }
  platform.onSleep = nullptr;

  // A folder in the lock file's place: no run can ever lock the station.
  std::filesystem::remove(Native("servers.lck"));
  tree.MakeFolder("KESTRUM/servers.lck");
  Write("servers/receive/Ostrel.rep", "5\r\n5\r\n");
  const std::vector<std::string> sent = Files("mail/send");
  EXPECT_NE(RunOstrel(path + " KR0042").find("lock file can't be used"), std::string::npos);
  EXPECT_EQ(Files("mail/send"), sent);
  EXPECT_EQ(Read("mail/receive/N0CALL/m.txt"), Crlf("P\nN0CALL\nN1ABC\nN9XYZ\nHello\n/ack\n"));
  EXPECT_NE(Read("servers/receive/Ostrel.log").find("lock file can't be used"), std::string::npos);
  EXPECT_FALSE(Has("servers/receive/Ostrel.rep"));  // not the earlier run's
}

// A message box waits for the operator: it is shown only once the
// station is free again, so that no other run waits with it (here the
// "Bad INI file" box of an /ack run whose Ostrel.ini has no [ignore]).
TEST_F(DriverTest, BoxesWaitUntilTheStationIsFree) {
  class LockWatchingPlatform : public FakePlatform {
   public:
    using FakePlatform::FakePlatform;
    void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
      FakePlatform::ShowMessageBox(text, caption, icon);
      freeWhenShown.push_back(TryLock("C:\\KESTRUM\\servers.lck").state == LockAttempt::State::Held);
    }
    std::vector<bool> freeWhenShown;
  };
  LockWatchingPlatform watching{{{'C', tree.Root()}}};
  std::string ini = Read("servers/receive/Ostrel.ini");
  ini.resize(ini.find("[ignore]"));
  Write("servers/receive/Ostrel.ini", ini);
  const std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHello\n/ack\n");
  RunOstrelDriver(watching, engine, path + " KR0041");
  ASSERT_EQ(watching.messageBoxes.size(), 1u);
  EXPECT_EQ(watching.messageBoxes[0].caption, "Bad INI file");
  EXPECT_EQ(watching.freeWhenShown, std::vector<bool>{true});
  EXPECT_EQ(RunReport(), "0 1");
}

// The work folder holds, besides a run's own files while it runs, only the
// records of runs cut short whose message is still there to be run again.
// Whatever else a run finds there (work files of runs that ended, records
// of messages that are gone) it clears, and says so.
TEST_F(DriverTest, ARunClearsWhatEndedRunsLeftInTheWorkFolder) {
  EnableDebug();
  const std::string work = "C:\\KESTRUM\\servers\\work";
  tree.MakeFolder("KESTRUM/servers/work");
  const std::string waiting = Receive("waiting.txt", kPlain);
  const std::string gone = Receive("gone.txt", "P\nN0CALL\nN2XYZ\nN9XYZ\nOther\n/ack\n");
  {
    RunRecord record;
    ASSERT_TRUE(record.Begin(platform, work, "ostrel", waiting, {"KR0001"}));
    Write("servers/work/" + record.WorkPath(1).substr(work.size() + 1), "a message under way");
  }
  {
    RunRecord record;
    ASSERT_TRUE(record.Begin(platform, work, "tamsel", gone, {"KR0002"}));
    Write("servers/work/" + record.WorkPath(3).substr(work.size() + 1), "a note under way");
  }
  std::filesystem::remove(Native("mail/receive/N0CALL/gone.txt"));
  Write("servers/work/~$send.bin", "half");
  // Names no run makes were put there by someone else: they stay.
  Write("servers/work/notes.txt", "the operator's");
  Write("servers/work/old.job", "0\tS\tostrel\tC:\\KESTRUM\\gone.txt\tffff\t#00000000\n");
  const std::vector<std::string> kept = Files("servers/work");

  RunOstrel(Receive("m.txt", kPlain) + " KR0041");
  std::vector<std::string> left = Files("servers/work");
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[0], "notes.txt");
  EXPECT_EQ(left[1], "old.job");
  for (std::size_t i = 2; i < left.size(); ++i) EXPECT_EQ(left[i].rfind("ostrel-", 0), 0u) << left[i];
  const std::string log = Read("servers/receive/Ostrel.log");
  EXPECT_NE(log.find("Cleared C:\\KESTRUM\\servers\\work\\~$send.bin, left by a run that was cut short"),
            std::string::npos) << log;
  EXPECT_NE(log.find("Cleared C:\\KESTRUM\\servers\\work\\tamsel-"), std::string::npos);
}

// A work folder runs can't use (a file in its place, or a link to a folder
// outside the station, whose files a run would clear) stops every run at
// its start: nothing answered, the message left where it is, and the
// reason in the debug log, as the station check tells the operator.
TEST_F(DriverTest, AWorkFolderThatCantBeUsedStopsTheRun) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* why;
  };
  const Case cases[] = {
      {"a file", [&] { Write("servers/work", "a file in the folder's place"); }, "can't be"},
      {"a linked work folder",
       [&] {
         tree.MakeFolder("KESTRUM/servers");
         std::filesystem::create_directory_symlink(Native("elsewhere"), Native("servers/work"));
       },
       "servers\\work is a link to another folder"},
  };
  EnableDebug();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Native("servers/work"));
    std::filesystem::remove_all(Native("elsewhere"));
    Write("elsewhere/precious.dat", "not the station's");
    Write("elsewhere/ostrel-0123456789abcdef.s1", "looks like a work file");
    c.spoil();
    const std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHello\n/ack\n");
    const std::string problem = RunOstrel(path + " KR0041");
    EXPECT_NE(problem.find("nothing done, the message stays where it is"), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
    EXPECT_TRUE(Has("mail/receive/N0CALL/m.txt"));
    EXPECT_TRUE(Files("mail/send").empty());
    EXPECT_EQ(Files("elsewhere").size(), 2u);
    EXPECT_NE(Read("servers/receive/Ostrel.log").find("The run can't be made safe"), std::string::npos);
  }
}

}  // namespace
