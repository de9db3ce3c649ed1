// Ostrel's driver on a copy of the sample station, against the fake platform.
#include <gtest/gtest.h>

#include "common/text_util.h"
#include "station_fixture.h"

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

// One run at a time: a run that finds the station held waits for it, and
// goes on after a bounded wait rather than never answering.
TEST_F(DriverTest, ARunWaitsForTheStationBoundedly) {
  EnableDebug();
  std::string path = Receive("m.txt", kPlain);
  {
    auto held = platform.TryLock("C:\\KESTRUM\\servers.lck");
    ASSERT_NE(held, nullptr);
    platform.onSleep = [&](int) {
      if (platform.sleeps.size() == 25) held.reset();  // the other run ends after 2.5 s
    };
    RunOstrel(path + " KR0041");
    EXPECT_EQ(platform.sleeps.size(), 25u);
    EXPECT_NE(Read("servers/receive/Ostrel.log").find("Waited 2.5 s for another run to finish\r\n"),
              std::string::npos);
  }
  platform.onSleep = nullptr;
  platform.sleeps.clear();
  auto hung = platform.TryLock("C:\\KESTRUM\\servers.lck");
  RunOstrel(path + " KR0041");
  EXPECT_EQ(platform.sleeps.size(), 1200u);  // two minutes in steps of 100 ms
  EXPECT_NE(Read("servers/receive/Ostrel.log")
                .find("Another run held the station for 120 s: going on without waiting longer\r\n"),
            std::string::npos);
  EXPECT_EQ(RunReport(), "0 0");
}

}  // namespace
