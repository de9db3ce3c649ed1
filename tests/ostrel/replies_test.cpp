// Replies and notes from the language file, problem replies, and the
// acknowledgement responder, byte for byte.
#include <gtest/gtest.h>

#include "common/free_name.h"
#include "common/text_util.h"
#include "ostrel/requests/do_ack.h"
#include "ostrel/requests/language_file.h"
#include "tests/station_fixture.h"

namespace {

// Every reply and note in these tests ends with this footer.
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
    // The test's language file is written through Crlf, the same way the fixture's other station
    // files are written.
    if (!language.empty()) Write("servers/receive/test.txt", Crlf(language));
    std::string ini = Read("servers/receive/Ostrel.ini");
    // 11 is the length of "english.txt"; the ini is pointed at test.txt only when a language text
    // is given, and otherwise it is written back unchanged.
    if (!language.empty() && ini.find("english.txt") != std::string::npos)
      ini.replace(ini.find("english.txt"), 11, "test.txt");
    Write("servers/receive/Ostrel.ini", ini);
    PrepareRun(run);
  }
  // Replies are named by HexName of their time value, with ".txt" added.
  std::string Sent(HexTime value) { return Lf(Read("mail/send/" + HexName(value) + ".txt")); }
  // Notes to the operator are named the same way, so a reply and its note can share one name.
  std::string Noted(HexTime value) { return Lf(Read("mail/receive/N0CALL/" + HexName(value) + ".txt")); }
};

// The texts a language file gives the problem replies and notes.
struct ReplyTexts {
  const char* file;
  // Holds a %d that Format fills with the bid number: with 42, "KR00%d" becomes KR0042.
  std::string what;         // subject and body
  // Comes before the quoted request line, as in "label:-'/REQFIL NOFILE.ZIP'".
  std::string label;
  std::string dirMissing;   // subject and body
  // Text of the note the operator gets when the catalogue is missing.
  std::string dirNote;
  std::string fileMissing;  // subject and body
  // Text of the note the operator gets when a listed file is absent.
  std::string fileNote;
  std::string howStart;     // the "/REQINFO" answer's subject and first line
};

// Each entry is the exact text the named language file must produce; the bodies of the two files
// differ in their wording.
const ReplyTexts kLanguages[] = {
    {"english.txt",
     "Requested file not found\nKR00%d\n\n"
     "Sorry, the file you asked for is not on offer here.\n"
     "Send /REQDIR for the list of files that can be requested.\n",
     "Request not understood",
     "Your file request can't be served\nKR00%d\n\n" + kDirMissingBody,
     "The file catalogue dirc.txt is missing from servers\\receive: requests can't be served.",
     "Requested file not available\nKR00%d\n\n"
     "Sorry, the file you asked for is listed but not available at the moment.\n"
     "The operator has been told. Please try again later.\n",
     "A file listed in dirc.txt was requested but is not in its folder.",
     "How to request files from this station\nKR0041\n\n"
     "This station runs an automatic file service. Send a personal message to\n"},
    {"german.txt",
     "Angeforderte Datei nicht gefunden\nKR00%d\n\n"
     "Die angeforderte Datei wird hier leider nicht angeboten. Schicken\n"
     "Sie /REQDIR fuer die Liste der Dateien, die Sie anfordern koennen.\n",
     "Anforderung nicht verstanden",
     "Ihre Dateianforderung kann nicht erfuellt werden\nKR00%d\n\n"
     "Diese Station kann Ihre Dateianforderung im Moment leider nicht\n"
     "erfuellen. Entweder fehlt ihre Dateiliste (der Betreiber ist\n"
     "benachrichtigt), oder den gewuenschten Teil gibt es nicht oder er\n"
     "liess sich nicht erstellen. Pruefen Sie die Teilnummer, schicken Sie\n"
     "/REQDIR fuer die Dateiliste und versuchen Sie es spaeter noch einmal.\n",
     "Die Dateiliste dirc.txt fehlt in servers\\receive: Anforderungen bleiben unerfuellt.",
     "Angeforderte Datei nicht verfuegbar\nKR00%d\n\n"
     "Die angeforderte Datei steht in der Liste, ist aber im Moment leider\n"
     "nicht da. Der Betreiber ist benachrichtigt. Bitte versuchen Sie es\n"
     "spaeter noch einmal.\n",
     "Eine Datei aus dirc.txt wurde angefordert, liegt aber nicht in ihrem Ordner.",
     "So fordern Sie Dateien von dieser Station an\nKR0041\n\n"
     "Diese Station hat einen automatischen Dateidienst. Schicken Sie eine\n"},
};

TEST_F(RepliesTest, ProblemRepliesAndNotesInEachLanguage) {
  for (const ReplyTexts& language : kLanguages) {
    SCOPED_TRACE(language.file);
    for (const std::string& name : Files("mail/send")) std::remove(Native("mail/send/" + name).c_str());
    for (const std::string& name : Files("mail/receive/N0CALL"))
      std::remove(Native("mail/receive/N0CALL/" + name).c_str());
    std::string ini = Read("servers/receive/Ostrel.ini");
    // 16 is the length of "language file = "; the value runs up to the carriage return that ends
    // the ini line.
    const std::size_t named = ini.find("language file = ") + 16;
    ini.replace(named, ini.find('\r', named) - named, language.file);
    Write("servers/receive/Ostrel.ini", ini);
    RunContext run(platform, engine);
    PrepareRun(run);
    DoSendHow(run);
    // rfind with position 0 checks for a prefix: the reply must begin with the header and the
    // "/REQINFO" heading.
    EXPECT_EQ(Sent(kNow).rfind("P\nN1ABC\nN9XYZ.#NE\n" + language.howStart, 0), 0u) << Sent(kNow);

    // Replies go back to the sender, N1ABC, with ".#NE" added to the route N9XYZ.
    const std::string head = "P\nN1ABC\nN9XYZ.#NE\n";
    struct Case {
      ProblemCode code;
      std::string reply;
      std::string note;  // empty: no note
    } cases[] = {
        {ProblemCode::UnknownFile,
         head + Format(language.what.c_str(), 42) + language.label + ":-'/REQFIL NOFILE.ZIP'\n\n" + kLongFooter, ""},
        {ProblemCode::CatalogueMissing, head + Format(language.dirMissing.c_str(), 43) + kLongFooter,
         "N\nN0CALL\nSYSTEM\n\nPellix Problem report\n" + language.dirNote + "\n\n" + kLongFooter},
        {ProblemCode::BadPart, head + Format(language.dirMissing.c_str(), 44) + kLongFooter, ""},
        {ProblemCode::FileMissing, head + Format(language.fileMissing.c_str(), 45) + kLongFooter,
         "N\nN0CALL\nSYSTEM\n\nPellix Problem report\n" + language.fileNote + "\n" + kLongFooter},
        {ProblemCode::TooManyRequests,
         head + "Too many files requested!!\nKR0046\n\n\nSorry you have requested TOO MANY FILES this "
                "month\nThe MAXIMUM number of files that can be requested in any ONE month is 10\n\n" +
             kLongFooter,
         ""},
    };
    HexTime expected = kNow + 60;  // the "/REQINFO" answer took the first name
    int notes = 0;
    for (const Case& c : cases) {
      // Each problem reply quotes the request line "/REQFIL NOFILE.ZIP" where the text has a label
      // for it.
      DoError(run, c.code, "/REQFIL NOFILE.ZIP");
      EXPECT_EQ(Sent(expected), c.reply) << static_cast<int>(c.code);
      EXPECT_EQ(Noted(expected), c.note) << static_cast<int>(c.code);  // same name as the reply
      notes += c.note.empty() ? 0 : 1;
      expected += 60;  // each reply finds the last one's name taken
    }
    // Only CatalogueMissing and FileMissing place a note, so this is 2.
    EXPECT_EQ(run.notesPlaced, notes);
    // One "/REQINFO" answer and five problem replies give 6 ids, so the bid goes from KR0041 to
    // KR0047.
    EXPECT_EQ(run.idsUsed, 6);
    EXPECT_EQ(run.bid, "KR0047");
    // No problem may be raised as a message box on the screen.
    EXPECT_TRUE(platform.messageBoxes.empty());
  }
}

TEST_F(RepliesTest, NoteNeverOverwritesAFileOfItsName) {
  RunContext run(platform, engine);
  Prepare(run);
  // The operator's file already holds the name kNow, so the note must move on to kNow + 1 and
  // leave that file untouched.
  Write("mail/receive/N0CALL/" + HexName(kNow) + ".txt", "the operator's own mail");
  DoError(run, ProblemCode::FileMissing);
  EXPECT_EQ(Read("mail/receive/N0CALL/" + HexName(kNow) + ".txt"), "the operator's own mail");
  EXPECT_NE(Noted(kNow + 1).find("Pellix Problem report"), std::string::npos);
  EXPECT_EQ(run.notesPlaced, 1);
}

TEST_F(RepliesTest, SectionRules) {
  RunContext run(platform, engine);
  // The subject is cut at the tab, and the # lines and blank lines are skipped without counting;
  // "l =" gives an empty line, and a trailing backslash is dropped while the spaces before it
  // stay, so "lines = 3" yields "one", "" and "three  ".
  Prepare(run,
          "[HOW]\nsubject = Help\tremark\n# a comment\n\nlines = 3\nl = one\n# skipped\nl =\n"
          "l = three  \\\n[areq]\nsubject = Empty\nlines = 0\n");
  DoSendHow(run);
  EXPECT_EQ(Sent(kNow), "P\nN1ABC\nN9XYZ.#NE\nHelp\nKR0041\n\none\n\nthree  \n" + kLongFooter);
  // A free name is found the way the replies find theirs; the how answer already holds kNow.
  FreeName name = FindFreeName(run, run.env.sendFolder, NameForm::SixtyStep);
  TextFile out;
  ASSERT_TRUE(out.Open(platform, name.path, FileMode::Write));
  // ReadLangFile writes only the section's header; with "lines = 0" no lines follow and no footer
  // is added, and the bid is KR0042 because the how answer used KR0041.
  ReadLangFile(run, "areq", out);
  out.Close();
  EXPECT_EQ(Sent(name.value), "P\nN1ABC\nN9XYZ.#NE\nEmpty\nKR0042\n\n");
}

// A "lines =" larger than the section gives the lines there are, not a
// reply that grows without end.
TEST_F(RepliesTest, SectionGivesNoMoreLinesThanItHolds) {
  // The oversized count is tried with another section after this one and with the end of the file.
  for (const char* after : {"[next]\nsubject = Other\n", ""}) {
    RunContext run(platform, engine);
    Prepare(run, std::string("[how]\nsubject = Help\nlines = 999999999\nl = one\nl = two\n") + after);
    DoSendHow(run);
    EXPECT_EQ(Sent(kNow), "P\nN1ABC\nN9XYZ.#NE\nHelp\nKR0041\n\none\ntwo\n" + kLongFooter) << after;
    // Removing the reply lets the next pass find kNow free again.
    std::filesystem::remove(Native("mail/send/" + HexName(kNow) + ".txt"));
  }
}

TEST_F(RepliesTest, MissingLanguageFileFallsBackToBuiltInEnglish) {
  std::remove(Native("servers/receive/english.txt").c_str());
  RunContext run(platform, engine);
  Prepare(run);
  // The reason given for the fallback names the language file that is missing.
  EXPECT_NE(run.languageFallbackReason.find("english.txt"), std::string::npos);
  DoSendHow(run);
  EXPECT_NE(Sent(kNow).find("How to request files from this station\nKR0041\n\n"), std::string::npos);
}

TEST_F(RepliesTest, ReplyThatCantBeCreatedUsesNoId) {
  RunContext run(platform, engine);
  Prepare(run);
  // A send folder that doesn't exist, so neither reply can be created.
  run.env.sendFolder = "C:\\KESTRUM\\mail\\nowhere\\";
  DoError(run, ProblemCode::UnknownFile, "x");
  DoSendHow(run);
  EXPECT_EQ(run.idsUsed, 0);
  // No id is used, so the bid stays at its starting value.
  EXPECT_EQ(run.bid, "KR0041");
}

// --- The acknowledgement responder, through the driver.

using AckTest = RepliesTest;

TEST_F(AckTest, ReplyLayout) {
  // The request line may follow spaces and a tab, and may have text after it; the /qsl line after
  // it is not used.
  std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ.#NE\na^b^c\n\n   \t/ACK please\n/qsl\n");
  RunOstrel(path + " KR0041");
  // Only the first caret in the subject becomes a space, so "a^b^c" becomes "Ack: a b^c".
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
  // id goes up only after a run that replied, so each reply takes the next bid in turn.
  int id = 41;
  for (const Case& c : cases) {
    for (const std::string& name : Files("mail/send")) std::remove(Native("mail/send/" + name).c_str());
    // The subject holds "/ack" too; the "no request" case shows that only the body counts.
    std::string path = Receive("m.txt", "P\n" + c.to + "\n" + c.from + "\nN9XYZ\n/ack in subject\n" + c.body);
    RunOstrel(path + Format(" KR%04d", id));
    std::vector<std::string> sent = Files("mail/send");
    if (c.subjectStart.empty()) {
      EXPECT_TRUE(sent.empty()) << c.to << "/" << c.from;
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.to << "/" << c.from;
    std::string reply = Lf(Read("mail/send/" + sent[0]));
    // The part before the first newline at or after index 20 is checked as a prefix: the reply
    // must go back to the sender through N9XYZ and open its subject with "Qsl: " or "Ack: ".
    EXPECT_EQ(reply.substr(0, reply.find("\n", 20)).rfind("P\n" + c.from + "\nN9XYZ\n" + c.subjectStart, 0), 0u)
        << reply;
    ++id;
  }
}

TEST_F(AckTest, IgnoreListStopsAtTheNextSectionAndSkipsComments) {
  std::string ini = Read("servers/receive/Ostrel.ini");
  // "#N1ABC" is a comment and "[later]" ends the ignore list, so neither sender is ignored and
  // both get a reply.
  Write("servers/receive/Ostrel.ini", ini + Crlf("#N1ABC\n[later]\nN2ABC\n"));
  for (const char* sender : {"N1ABC", "N2ABC"}) {
    std::string path = Receive("m.txt", std::string("P\nN0CALL\n") + sender + "\nN9XYZ\nHi\n/ack\n");
    RunOstrel(path + " KR0041");
  }
  EXPECT_EQ(Files("mail/send").size(), 2u);
}

TEST_F(AckTest, TwoRepliesInOneSecondGetTwoNames) {
  // A file that the host queued under kNow, with another extension, still makes that name taken.
  Write("mail/send/" + HexName(kNow) + ".srv", "queued by the host");
  RunOstrel(Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHi\n/ack\n") + " KR0041");
  RunOstrel(Receive("m2.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nHi again\n/ack\n") + " KR0042");
  // The two replies land at kNow + 1 and kNow + 2, each skipping the name taken before it.
  EXPECT_TRUE(Has("mail/send/" + HexName(kNow + 1) + ".txt"));
  EXPECT_TRUE(Has("mail/send/" + HexName(kNow + 2) + ".txt"));
  EXPECT_FALSE(Has("mail/send/" + HexName(kNow) + ".txt"));
}

}  // namespace
