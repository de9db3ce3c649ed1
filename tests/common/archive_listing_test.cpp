// The archive listing: the checker's start, DoZip's bounded waits, and the
// table it writes, against the fake platform (sleeps are recorded, never slept).
#include <gtest/gtest.h>

#include "common/archive_listing.h"
#include "tests/station_fixture.h"

namespace {

class ListingTest : public ::testing::Test {
 protected:
  ListingTest() {
    tree.MakeFolder("srv");
    EXPECT_TRUE(note.Open(platform, "C:\\note.txt", FileMode::Write));
    EXPECT_TRUE(log.Open(platform, "C:\\log.txt", FileMode::Write));
  }
  std::string Note() {
    note.Close();
    std::string text = tree.ReadFile("note.txt");
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out;
  }
  // A listing of the archive `name` in C:\K\7decode, the report in C:\srv.
  static ArchiveCheck Check(const std::string& name) {
    ArchiveCheck check;
    check.hostRoot = "C:\\K";
    check.serverFolder = "C:\\srv";
    check.archiveFolder = "C:\\K\\7decode";
    check.archiveName = name;
    return check;
  }
  std::string Log() {
    log.Close();
    return tree.ReadFile("log.txt");
  }
  TempTree tree;
  FakePlatform platform{{{'C', tree.Root()}}};
  LinkedSevenPlusEngine engine;
  ServerRun run{platform, engine};
  TextFile note, log;
};

const char kHeading[] =
    "\n\nTEST.ZIP Contains the following :-\n"
    "        Name | Date       | Time       | Compressed      | Uncompressed   \n";

TEST_F(ListingTest, RowsFromCompleteLinesOnly) {
  struct Case {
    std::string report;
    std::string rows;
  } cases[] = {
      {"OK\r\na.txt,2024-05-06,07:08:10,5,6,\r\nb.txt,2024-05-06,07:08:11,7,8,extra\r\n",
       "       a.txt | 2024-05-06 | 07:08:10   | 5               | 6              \n"
       "       b.txt | 2024-05-06 | 07:08:11   | 7               | 8              \n"},
      {"OK\r\na.txt,d,t,1,2,\r\nlast,d,t,3,4,", "       a.txt | d          | t          | 1               | 2              \n"},
      {"OK\r\n", ""},
      {"OK\r\na_rather_long_name.txt,d,t,1,2,\r\n",
       "a_rather_long_name.txt | d          | t          | 1               | 2              \n"},
      {"OK\r\nshort,d\r\n", "       short | d          |            |                 |                \n"},
  };
  for (const Case& c : cases) {
    tree.WriteFile("srv/arvet.rep", c.report);
    ASSERT_TRUE(note.Open(platform, "C:\\note.txt", FileMode::Write));
    DoZip(run, "C:\\srv", "TEST.ZIP", nullptr, note);
    EXPECT_EQ(Note(), kHeading + c.rows) << c.report;
  }
}

TEST_F(ListingTest, ReportWrittenLateIsReadAtTheFifthTry) {
  // The checker is started, then the listing waits 1 s and tries every 0.5 s.
  int slept = 0;
  platform.onSleep = [&](int ms) {
    slept += ms;
    if (slept >= 2900) tree.WriteFile("srv/arvet.rep", "OK\r\nx,d,t,1,2,\r\n");
  };
  tree.WriteFile("K/arvet.exe", "");
  ArchiveCheck check = Check("TEST.ZIP");
  std::vector<std::string> lines;
  check.onDeleted = [&](const std::string& report) { lines.push_back("deleted " + report); };
  check.onCalling = [&](const std::string& command) { lines.push_back("calling " + command); };
  ListArchive(run, check, note);
  ASSERT_EQ(platform.started.size(), 1u);
  EXPECT_EQ(platform.started[0].program, "C:\\K\\arvet.exe");
  EXPECT_EQ(platform.started[0].arguments,
            (std::vector<std::string>{"C:\\K\\7decode\\TEST.ZIP", "C:\\srv"}));
  EXPECT_EQ(platform.sleeps, (std::vector<int>{1000, 500, 500, 500, 500}));
  EXPECT_EQ(lines, (std::vector<std::string>{"deleted C:\\srv\\arvet.rep",
                                             "calling C:\\K\\arvet.exe C:\\K\\7decode\\TEST.ZIP C:\\srv"}));
  EXPECT_NE(Note().find("x | d"), std::string::npos);
}

TEST_F(ListingTest, WaitsAreBounded) {
  // No report at all: ten tries, then the log says so and the note stays bare.
  DoZip(run, "C:\\srv", "TEST.ZIP", &log, note);
  EXPECT_EQ(platform.sleeps, std::vector<int>(10, 500));
  log.Close();
  EXPECT_EQ(tree.ReadFile("log.txt"), "Arvet NO RETURN\r\n");
  EXPECT_EQ(Note(), "");
  // A report that stays empty: ten short waits, no listing, no log line.
  platform.sleeps.clear();
  tree.WriteFile("srv/arvet.rep", "");
  ASSERT_TRUE(note.Open(platform, "C:\\note.txt", FileMode::Write));
  DoZip(run, "C:\\srv", "TEST.ZIP", nullptr, note);
  EXPECT_EQ(platform.sleeps, std::vector<int>(10, 100));
  EXPECT_EQ(Note(), "");
}

// A checker that can't be started is said at once, and nothing is waited for.
TEST_F(ListingTest, CheckerThatCantStartIsLoggedAtOnce) {
  ArchiveCheck check = Check("TEST.ZIP");
  check.debugLog = &log;
  ListArchive(run, check, note);
  EXPECT_TRUE(platform.sleeps.empty());
  EXPECT_EQ(Log(), "Couldn't start C:\\K\\arvet.exe C:\\K\\7decode\\TEST.ZIP C:\\srv: no listing\r\n");
  EXPECT_EQ(Note(), "");
}

// A checker still at work when its listing gave up is ended then: its report
// never lands in the next archive's note.
TEST_F(ListingTest, CheckerStillRunningIsEndedBeforeTheNextListing) {
  tree.WriteFile("K/arvet.exe", "");
  platform.keepRunning = true;
  ArchiveCheck first = Check("FIRST.ZIP");
  first.debugLog = &log;
  ListArchive(run, first, note);
  ASSERT_EQ(platform.started.size(), 1u);
  EXPECT_TRUE(platform.started[0].ended);
  EXPECT_EQ(Log(), "Arvet NO RETURN\r\nArvet was still running: ended\r\n");
  // Had it not been ended, its report would now come, in the second listing's place.
  if (!platform.started[0].ended) tree.WriteFile("srv/arvet.rep", "OK\r\nfirst.txt,d,t,1,2,\r\n");
  platform.onStart = [&](const std::string&, const std::vector<std::string>&) {
    tree.WriteFile("srv/arvet.rep", "OK\r\nsecond.txt,d,t,1,2,\r\n");
    return true;
  };
  ASSERT_TRUE(note.Open(platform, "C:\\note.txt", FileMode::Write));
  ListArchive(run, Check("SECOND.ZIP"), note);
  const std::string listing = Note();
  EXPECT_NE(listing.find("second.txt"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("first.txt"), std::string::npos) << listing;
}

TEST_F(ListingTest, DebugTraceCopiesTheCompleteLines) {
  tree.WriteFile("srv/arvet.rep", "OK 1 member\r\na,d,t,1,2,\r\ncut");
  DoZip(run, "C:\\srv", "TEST.ZIP", &log, note);
  log.Close();
  EXPECT_EQ(tree.ReadFile("log.txt"), "Arvet returned - \r\nOK 1 member\r\na,d,t,1,2,\r\n");
}

}  // namespace
