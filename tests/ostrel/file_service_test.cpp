// The file catalogue look-ups and the text and listing senders, on a copy of
// the sample station with the clock pinned.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/hex_time.h"
#include "common/text_util.h"
#include "ostrel/requests/file_catalogue.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/requests/senders.h"
#include "platform/fake/faulty_platform.h"
#include "tests/station_fixture.h"

namespace {

const HexTime kNow = 573574020;  // 5 Mar 1998 14:07:00, the fixture's clock
const std::string kLongFooter =
    "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"
    "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n";

class FileServiceTest : public StationTest {
 protected:
  // A run as the driver has it when the request services start.
  void Prepare(RunContext& run, int textPartSize = 2000) {
    PrepareRun(run);
    run.settings.textPartSize = textPartSize;
    run.lastUsedHexTime = kNow;
  }
  // The messages in the send folder in the order of their ids (the names
  // of messages that are not parts of one text need not follow it: a
  // second single-step name can take the clock's own value when the first
  // took the next second).
  std::vector<std::string> Sent() {
    std::vector<std::string> texts;
    for (const std::string& name : Files("mail/send")) texts.push_back(Lf(Read("mail/send/" + name)));
    auto id = [](const std::string& text) {
      std::size_t line = 0;
      for (int i = 0; i < 4; ++i) line = text.find('\n', line) + 1;
      return text.substr(line, text.find('\n', line) - line);
    };
    std::sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) { return id(a) < id(b); });
    return texts;
  }
  void ClearSent() {
    for (const std::string& name : Files("mail/send")) std::filesystem::remove(Native("mail/send/" + name));
  }
  // The text after a message's footer.
  static std::string Carried(const std::string& message) {
    return message.substr(message.find(kLongFooter) + kLongFooter.size());
  }
};

// Numbered lines of exactly `width` bytes on disk (CR LF included).
std::string Lines(int count, int width, int first = 0) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = Format("line %05d ", first + i);
    line.resize(width - 2, '.');
    text += line + "\r\n";
  }
  return text;
}

TEST_F(FileServiceTest, CatalogueLookups) {
  tree.WriteFile("FILES/UTILS/TOOL.ZIP", "zip");
  tree.WriteFile("TEXTS/README.TXT", "readme");
  tree.WriteFile("TEXTS/UNLISTED.TXT", "lies here, not offered");
  tree.WriteFile("LATER/TWICE.TXT", "second entry's file");
  tree.WriteFile("KESTRUM/htmA/page.htm", "html");
  tree.WriteFile("KESTRUM/htmB/page.htm", "html too");
  tree.WriteFile("KESTRUM/htmB/only.htm", "html");
  tree.WriteFile("KESTRUM/htmfile", "a file, not a folder");
  Write("servers/receive/dirc.txt",
        Crlf("EARLY.TXT  before any folder\n"
             "&C:\\FILES\\UTILS\n"
             "TOOL.ZIP  a small tool, 12 kB\n"
             "   more about the tool GHOST.TXT\n"
             "&C:\\EMPTY\\\n"
             "&D:\\TEXTS\\\n"
             "README.TXT  how to use this server\n"
             "TWICE.TXT  first entry\n"
             "&C:\\LATER\n"
             "TWICE.TXT  second entry\n"
             "GONE.TXT  listed, but not there\n"));
  // The catalogue names drive D too: here it is the same tree as drive C.
  FakePlatform withD{{{'C', tree.Root()}, {'D', tree.Root()}}};
  withD.SetNow({1998, 3, 5, 14, 7, 0});
  RunContext run(withD, engine);
  Prepare(run);
  using Outcome = ListedFile::Outcome;
  struct Case {
    const char* name;
    Outcome outcome;
    const char* path;  // when found
  } cases[] = {
      {"tool.zip", Outcome::Found, "C:\\FILES\\UTILS\\tool.zip"},
      {"README.TXT", Outcome::Found, "D:\\TEXTS\\README.TXT"},
      {"GHOST.TXT", Outcome::NotListed, ""},        // only in a text line
      {"EARLY.TXT", Outcome::ListedMissing, ""},    // before the first folder: never found
      {"TWICE.TXT", Outcome::ListedMissing, ""},    // the first entry counts, its file is missing
      {"GONE.TXT", Outcome::ListedMissing, ""},
      {"UNLISTED.TXT", Outcome::NotListed, ""},
      {"PAGE.HTM", Outcome::Found, "C:\\KESTRUM\\htmA\\PAGE.HTM"},  // the first htm* folder listed wins
      {"ONLY.HTM", Outcome::Found, "C:\\KESTRUM\\htmB\\ONLY.HTM"},
      {"..\\FILES\\UTILS\\TOOL.ZIP", Outcome::NotListed, ""},
      {"C:TOOL.ZIP", Outcome::NotListed, ""},
  };
  for (const Case& c : cases) {
    ListedFile found = FindListedFile(run, c.name);
    EXPECT_EQ(found.outcome, c.outcome) << c.name;
    EXPECT_EQ(found.path, c.path) << c.name;
  }

  // The folder that offers a file: listed in its group and there, else htm*.
  struct FolderCase {
    const char* name;
    const char* folder;  // "" for none
  } folders[] = {
      {"TOOL.ZIP", "C:\\FILES\\UTILS"}, {"readme.txt", "D:\\TEXTS"},   {"TWICE.TXT", "C:\\LATER"},
      {"UNLISTED.TXT", ""},             {"PAGE.HTM", "C:\\KESTRUM\\htmA"}, {"../x", ""},
  };
  for (const FolderCase& c : folders) {
    FileFolder found = FindFileFolder(run, c.name);
    EXPECT_FALSE(found.noCatalogue);
    EXPECT_EQ(found.folder.value_or(""), c.folder) << c.name;
  }

  std::filesystem::remove(Native("servers/receive/dirc.txt"));
  EXPECT_EQ(FindListedFile(run, "TOOL.ZIP").outcome, Outcome::NoCatalogue);
  EXPECT_TRUE(FindFileFolder(run, "TOOL.ZIP").noCatalogue);
}

TEST_F(FileServiceTest, TextsAreCutAfterTheLineThatReachesEachPart) {
  struct Case {
    std::string text;
    std::vector<std::string> subjects;
  } cases[] = {
      {Lines(49, 51), {"T.TXT"}},                        // 2499 bytes: one message
      {Lines(50, 50), {"T.TXT : Part 1/1"}},             // 2500 bytes: the part path, one part
      {Lines(41, 61), {"T.TXT : Part 1/2", "T.TXT : Part 2/2"}},  // 2501 bytes
      {Lines(100, 60), {"T.TXT : Part 1/3", "T.TXT : Part 2/3", "T.TXT : Part 3/3"}},  // 6000
      {Lines(60, 50) + "last line without an end", {"T.TXT : Part 1/2", "T.TXT : Part 2/2"}},
  };
  for (const Case& c : cases) {
    Write("T.TXT", c.text);
    ClearSent();
    RunContext run(platform, engine);
    Prepare(run);
    EXPECT_EQ(DoSendText(run, "C:\\KESTRUM\\T.TXT"), RequestResult::Sent);
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), c.subjects.size()) << c.subjects[0];
    std::string carried;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      const std::string head = "P\nN1ABC\nN9XYZ.#NE\n" + c.subjects[i] + "\n" + Format("KR%04zu", 41 + i) + "\n";
      EXPECT_EQ(sent[i].rfind(head + (c.subjects.size() == 1 && c.subjects[0] == "T.TXT" ? "" : "\n") + kLongFooter, 0), 0u)
          << sent[i].substr(0, 200);
      std::string text = Carried(sent[i]);
      if (i > 0) {
        const std::string continued = "----------------Continued--------------- \n\n";
        ASSERT_EQ(text.rfind(continued, 0), 0u);
        text = text.substr(continued.size());
      }
      carried += text;
    }
    EXPECT_EQ(carried, Lf(c.text)) << "every line exactly once";
    EXPECT_EQ(run.idsUsed, static_cast<int>(c.subjects.size()));
    // The host sends in the order of the names: part 1 first. (The run
    // already took the clock's value, so part 1 walked a minute on, and
    // the clock's own value is free again.)
    std::vector<std::string> byName;
    for (const std::string& name : Files("mail/send")) byName.push_back(Lf(Read("mail/send/" + name)));
    EXPECT_EQ(byName, sent) << c.subjects[0];
  }
  // 6000 bytes in lines of 60: part 1 ends with the line that reaches byte
  // 2000 (line 34 ends at 2040), part 2 with the one that reaches 4000.
  Write("T.TXT", Lines(100, 60));
  ClearSent();
  RunContext run(platform, engine);
  Prepare(run);
  EXPECT_EQ(DoSendText(run, "C:\\KESTRUM\\T.TXT"), RequestResult::Sent);
  const std::vector<std::string> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(Carried(sent[0]).find("line 00033"), std::string::npos);
  EXPECT_EQ(Carried(sent[0]).find("line 00034"), std::string::npos);
  EXPECT_NE(Carried(sent[1]).find("line 00066"), std::string::npos);
  EXPECT_EQ(Carried(sent[1]).find("line 00067"), std::string::npos);
}

TEST_F(FileServiceTest, PartSizeOfZeroOrLessSendsTheTextWhole) {
  for (int size : {0, -5}) {
    Write("T.TXT", Lines(200, 60));
    ClearSent();
    RunContext run(platform, engine);
    Prepare(run, size);
    EXPECT_EQ(DoSendText(run, "C:\\KESTRUM\\T.TXT"), RequestResult::Sent);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Carried(Sent()[0]), Lf(Lines(200, 60)));
    ClearSent();
    Write("servers/receive/dirc.txt", Lines(200, 60));
    DoSendDir(run);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].find("End of"), std::string::npos);
  }
}

TEST_F(FileServiceTest, ListingShowsEveryLineButFolderLines) {
  struct Case {
    std::string catalogue;
    int messages;
  } cases[] = {
      {"&C:\\A\n&C:\\B\\\n", 1},     // only folder lines: nothing after the footer
      {Lines(50, 50), 1},             // 2500 bytes listed: one message
      {Lines(41, 61), 2},             // 2501 bytes: two
      {"&C:\\FILES\n" + Lines(88, 50), 2},  // 4400: the last 400 bytes stay in part 2
  };
  for (const Case& c : cases) {
    Write("servers/receive/dirc.txt", Crlf(Lf(c.catalogue)));
    ClearSent();
    RunContext run(platform, engine);
    Prepare(run);
    DoSendDir(run);
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(static_cast<int>(sent.size()), c.messages) << c.catalogue.substr(0, 40);
    std::string listed;
    for (int i = 0; i < c.messages; ++i) {
      const std::string subject =
          c.messages == 1 ? "Files available from this station N0CALL "
          : i == 0        ? Format("Files available from this station N0CALL : Part 1/%d", c.messages)
                          : Format("N0CALL Files available from this station : Part %d/%d", i + 1, c.messages);
      const std::string head = "P\nN1ABC\nN9XYZ.#NE\n" + subject + "\n" + Format("KR%04d", 41 + i) + "\n\n\n" + kLongFooter + "\n";
      ASSERT_EQ(sent[i].rfind(head, 0), 0u) << sent[i].substr(0, 200);
      std::string text = sent[i].substr(head.size());
      if (i > 0) {
        const std::string continued = "----------------Directory List Continued--------------- \n";
        ASSERT_EQ(text.rfind(continued, 0), 0u);
        text = text.substr(continued.size());
      }
      const std::string end = c.messages == 1 ? ""
                              : i + 1 == c.messages ? "\n*************End of Directory Listing*************\n"
                                                    : Format("\n*************End of part %d*************\n", i + 1);
      ASSERT_EQ(text.substr(text.size() - end.size()), end);
      listed += text.substr(0, text.size() - end.size());
    }
    std::string expected;
    for (std::size_t start = 0; start < c.catalogue.size();) {
      std::size_t end = c.catalogue.find('\n', start) + 1;
      if (c.catalogue[start] != '&') expected += c.catalogue.substr(start, end - start);
      start = end;
    }
    EXPECT_EQ(listed, Lf(expected));
  }
  std::filesystem::remove(Native("servers/receive/dirc.txt"));
  ClearSent();
  RunContext run(platform, engine);
  Prepare(run);
  DoSendDir(run);  // no catalogue: problem reply 2 and a note for the operator
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_NE(Sent()[0].find("Your file request can't be served"), std::string::npos);
  EXPECT_EQ(run.notesPlaced, 1);
}

// When the clock still shows the value used last, the listing takes the
// next second and a text the next minute.
TEST_F(FileServiceTest, NamesOneSecondOrOneMinuteOn) {
  Write("T.TXT", "short\r\n");
  RunContext run(platform, engine);
  Prepare(run);
  DoSendDir(run);
  EXPECT_TRUE(Has("mail/send/" + HexName(kNow + 1) + ".txt"));
  run.lastUsedHexTime = kNow;
  EXPECT_EQ(DoSendText(run, "C:\\KESTRUM\\T.TXT"), RequestResult::Sent);
  EXPECT_TRUE(Has("mail/send/" + HexName(kNow + 60) + ".txt"));
}

// A part that can't be written is removed and no later part follows, so the
// requester never gets a text with a hole; the ids count what was sent.
TEST_F(FileServiceTest, APartThatCantBeWrittenEndsTheText) {
  Write("T.TXT", Lines(100, 60));
  for (int failing : {1, 2, 3}) {
    ClearSent();
    FaultyPlatform faulty(platform);
    faulty.Add({FaultyPlatform::Op::Place, "*\\mail\\send\\*", failing});
    RunContext run(faulty, engine);
    Prepare(run);
    EXPECT_EQ(DoSendText(run, "C:\\KESTRUM\\T.TXT"), RequestResult::NotSent);
    const std::vector<std::string> sent = Sent();
    EXPECT_EQ(static_cast<int>(sent.size()), failing - 1);
    EXPECT_EQ(run.idsUsed, failing - 1);
    for (const std::string& text : sent) EXPECT_NE(text.find("line"), std::string::npos);
  }
  ClearSent();
  FaultyPlatform faulty(platform);
  faulty.Add({FaultyPlatform::Op::Write, "*\\servers\\work\\*", 3});  // a message written in the work folder
  RunContext run(faulty, engine);
  Prepare(run);
  DoSendDir(run);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(run.idsUsed, 0);
}

}  // namespace
