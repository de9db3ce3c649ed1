// Replies and notes from the language file, problem replies, and the
// acknowledgement responder, byte for byte.
#include <gtest/gtest.h>

#include "common/hex_time.h"
#include "common/text_util.h"
#include "ostrel/requests/do_ack.h"
#include "ostrel/requests/language_file.h"
#include "station_fixture.h"

namespace {

const std::string kLongFooter =
    "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"
    "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n";
const HexTime kNow = 573574020;  // 5 Mar 1998 14:07:00, the fixture's clock
// The reply to a catalogue that is missing and to a part that can't be sent.
const std::string kDirMissingBody =
    "Sorry, this station can't serve your file request at the moment.\n"
    "Either its list of files is missing (the operator has been told), or the\n"
    "part you asked for does not exist or could not be made. Check the part\n"
    "number, send /REQDIR for the list of files, and try again later.\n";

class RepliesTest : public StationTest {
 protected:
  // A run as the driver has it after reading the header of a message.
  void Prepare(RunContext& run, const std::string& language = "") {
    if (!language.empty()) Write("servers/receive/test.txt", Crlf(language));
    std::string ini = Read("servers/receive/Ostrel.ini");
    if (!language.empty() && ini.find("english.txt") != std::string::npos)
      ini.replace(ini.find("english.txt"), 11, "test.txt");
    Write("servers/receive/Ostrel.ini", ini);
    PrepareRun(run);
  }
  std::string Sent(HexTime value) { return Lf(Read("mail/send/" + HexName(value) + ".txt")); }
  std::string Noted(HexTime value) { return Lf(Read("mail/receive/N0CALL/" + HexName(value) + ".txt")); }
};

TEST_F(RepliesTest, ProblemRepliesAndNotes) {
  RunContext run(platform, engine);
  Prepare(run);
  const std::string head = "P\nN1ABC\nN9XYZ.#NE\n";
  struct Case {
    ProblemCode code;
    std::string reply;
    std::string note;  // empty: no note
  } cases[] = {
      {ProblemCode::UnknownFile,
       head + "Requested file not found\nKR0041\n\n"
              "Sorry, the file you asked for is not on offer here.\n"
              "Send /REQDIR for the list of files that can be requested.\n"
              "Request not understood:-'/REQFIL NOFILE.ZIP'\n\n" + kLongFooter,
       ""},
      {ProblemCode::CatalogueMissing,
       head + "Your file request can't be served\nKR0042\n\n" + kDirMissingBody + kLongFooter,
       "N\nN0CALL\nSYSTEM\n\nPellix Problem report\nThe file catalogue dirc.txt is missing from "
       "servers\\receive: requests can't be served.\n\n" + kLongFooter},
      {ProblemCode::BadPart,
       head + "Your file request can't be served\nKR0043\n\n" + kDirMissingBody + kLongFooter,
       ""},
      {ProblemCode::FileMissing,
       head + "Requested file not available\nKR0044\n\n"
              "Sorry, the file you asked for is listed but not available at the moment.\n"
              "The operator has been told. Please try again later.\n" + kLongFooter,
       "N\nN0CALL\nSYSTEM\n\nPellix Problem report\nA file listed in dirc.txt was requested but is "
       "not in its folder.\n" + kLongFooter},
      {ProblemCode::TooManyRequests,
       head + "Too many files requested!!\nKR0045\n\n\nSorry you have requested TOO MANY FILES this "
              "month\nThe MAXIMUM number of files that can be requested in any ONE month is 10\n\n" +
           kLongFooter,
       ""},
  };
  HexTime expected = kNow;
  int notes = 0;
  for (const Case& c : cases) {
    DoError(run, c.code, "/REQFIL NOFILE.ZIP");
    EXPECT_EQ(Sent(expected), c.reply) << static_cast<int>(c.code);
    EXPECT_EQ(Noted(expected), c.note) << static_cast<int>(c.code);  // same name as the reply
    notes += c.note.empty() ? 0 : 1;
    expected += 60;  // each reply finds the last one's name taken
  }
  EXPECT_EQ(run.notesPlaced, notes);
  EXPECT_EQ(run.idsUsed, 5);
  EXPECT_EQ(run.bid, "KR0046");
}

TEST_F(RepliesTest, NoteNeverOverwritesAFileOfItsName) {
  RunContext run(platform, engine);
  Prepare(run);
  Write("mail/receive/N0CALL/" + HexName(kNow) + ".txt", "the operator's own mail");
  DoError(run, ProblemCode::FileMissing);
  EXPECT_EQ(Read("mail/receive/N0CALL/" + HexName(kNow) + ".txt"), "the operator's own mail");
  EXPECT_NE(Noted(kNow + 1).find("Pellix Problem report"), std::string::npos);
  EXPECT_EQ(run.notesPlaced, 1);
}

TEST_F(RepliesTest, SectionRules) {
  RunContext run(platform, engine);
  Prepare(run,
          "[HOW]\nsubject = Help\tremark\n# a comment\n\nlines = 3\nl = one\n# skipped\nl =\n"
          "l = three  \\\n[areq]\nsubject = Empty\nlines = 0\n");
  DoSendHow(run);
  EXPECT_EQ(Sent(kNow), "P\nN1ABC\nN9XYZ.#NE\nHelp\nKR0041\n\none\n\nthree  \n" + kLongFooter);
  FreeName name = FindFreeName(run, run.env.sendFolder, NameForm::SixtyStep);
  TextFile out;
  ASSERT_TRUE(out.Open(platform, name.path, FileMode::Write));
  ReadLangFile(run, "areq", out);
  out.Close();
  EXPECT_EQ(Sent(name.value), "P\nN1ABC\nN9XYZ.#NE\nEmpty\nKR0042\n\n");
}

// A "lines =" larger than the section gives the lines there are, not a
// reply that grows without end.
TEST_F(RepliesTest, SectionGivesNoMoreLinesThanItHolds) {
  for (const char* after : {"[next]\nsubject = Other\n", ""}) {
    RunContext run(platform, engine);
    Prepare(run, std::string("[how]\nsubject = Help\nlines = 999999999\nl = one\nl = two\n") + after);
    DoSendHow(run);
    EXPECT_EQ(Sent(kNow), "P\nN1ABC\nN9XYZ.#NE\nHelp\nKR0041\n\none\ntwo\n" + kLongFooter) << after;
    std::filesystem::remove(Native("mail/send/" + HexName(kNow) + ".txt"));
  }
}

TEST_F(RepliesTest, MissingLanguageFileFallsBackToBuiltInEnglish) {
  std::remove(Native("servers/receive/english.txt").c_str());
  RunContext run(platform, engine);
  Prepare(run);
  EXPECT_NE(run.languageFallbackReason.find("english.txt"), std::string::npos);
  DoSendHow(run);
  EXPECT_NE(Sent(kNow).find("How to request files from this station\nKR0041\n\n"), std::string::npos);
}

TEST_F(RepliesTest, ReplyThatCantBeCreatedUsesNoId) {
  RunContext run(platform, engine);
  Prepare(run);
  run.env.sendFolder = "C:\\KESTRUM\\mail\\nowhere\\";
  DoError(run, ProblemCode::UnknownFile, "x");
  DoSendHow(run);
  EXPECT_EQ(run.idsUsed, 0);
  EXPECT_EQ(run.bid, "KR0041");
}

// --- The acknowledgement responder, through the driver.

using AckTest = RepliesTest;

TEST_F(AckTest, ReplyLayout) {
  std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ.#NE\na^b^c\n\n   \t/ACK please\n/qsl\n");
  RunOstrel(path + " KR0041");
  EXPECT_EQ(Sent(kNow),
            "P\nN1ABC\nN9XYZ.#NE\nAck: a b^c\nKR0041\n\n"
            "Your message has been received and read at 14:07 on 5 Mar 1998\n\n"
            "Thank you for your message. 73 from the operator of N0CALL.\n\n\n" + kLongFooter);
  EXPECT_EQ(RunReport(), "0 1");
}

TEST_F(AckTest, WhoGetsAReply) {
  struct Case {
    std::string to, from, body;
    std::string subjectStart;  // empty: no reply
  } cases[] = {
      {"N0CALL", "N1ABC", "x\n/qsl\ny\n/ack\n", "Qsl: "},
      {"n0c", "N1ABC", "/ack\n", "Ack: "},       // a leading part of the own callsign
      {"", "N1ABC", "/ack\n", "Ack: "},          // an empty recipient passes
      {"N0CALL-1", "N1ABC", "/ack\n", ""},       // another station
      {"sysop", "N1ABC", "/ack\n", ""},
      {"N0CALL", "SysOp", "/ack\n", ""},
      {"N0CALL", "n0noack", "/ack\n", ""},       // on the ignore list in other letter case
      {"N0CALL", "N1ABC", "no request\n", ""},
      {"N0CALL", "N1ABC", "/acknowledge\n", "Ack: "},
  };
  int id = 41;
  for (const Case& c : cases) {
    for (const std::string& name : Files("mail/send")) std::remove(Native("mail/send/" + name).c_str());
    std::string path = Receive("m.txt", "P\n" + c.to + "\n" + c.from + "\nN9XYZ\n/ack in subject\n" + c.body);
    RunOstrel(path + Format(" KR%04d", id));
    std::vector<std::string> sent = Files("mail/send");
    if (c.subjectStart.empty()) {
      EXPECT_TRUE(sent.empty()) << c.to << "/" << c.from;
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.to << "/" << c.from;
    std::string reply = Lf(Read("mail/send/" + sent[0]));
    EXPECT_EQ(reply.substr(0, reply.find("\n", 20)).rfind("P\n" + c.from + "\nN9XYZ\n" + c.subjectStart, 0), 0u)
        << reply;
    ++id;
  }
}

TEST_F(AckTest, IgnoreListStopsAtTheNextSectionAndSkipsComments) {
  std::string ini = Read("servers/receive/Ostrel.ini");
  Write("servers/receive/Ostrel.ini", ini + Crlf("#N1ABC\n[later]\nN2ABC\n"));
  for (const char* sender : {"N1ABC", "N2ABC"}) {
    std::string path = Receive("m.txt", std::string("P\nN0CALL\n") + sender + "\nN9XYZ\nHi\n/ack\n");
    RunOstrel(path + " KR0041");
  }
  EXPECT_EQ(Files("mail/send").size(), 2u);
}

TEST_F(AckTest, TwoRepliesInOneSecondGetTwoNames) {
  Write("mail/send/" + HexName(kNow) + ".srv", "queued by the host");
  std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHi\n/ack\n");
  RunOstrel(path + " KR0041");
  RunOstrel(path + " KR0042");
  EXPECT_TRUE(Has("mail/send/" + HexName(kNow + 1) + ".txt"));
  EXPECT_TRUE(Has("mail/send/" + HexName(kNow + 2) + ".txt"));
  EXPECT_FALSE(Has("mail/send/" + HexName(kNow) + ".txt"));
}

}  // namespace
