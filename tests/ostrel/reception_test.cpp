// Decoding and correcting with a scripted engine, for the outcomes a real
// engine can't easily be made to give.
#include <gtest/gtest.h>

#include "common/hex_time.h"
#include "common/text_util.h"
#include "tests/station_fixture.h"

namespace {

const char kPart[] = " go_7+. 001 of 001 FILE.ZIP\ncode\n stop_7+. (FILE.7PL/1A2B)\n";

class ReceptionTest : public StationTest {
 protected:
  // The engine "decodes" by leaving a report and, optionally, the file.
  void EngineDecodes(const std::string& report, const std::string& file = "",
                     const std::string& content = "data") {
    // The script runs later, inside RunOstrel, so [=] copies report, file and content into the
    // lambda rather than keeping references to parameters that are gone by then; the return value
    // is the engine's exit code, 0 here.
    engine.script = [=, this](const std::string&) {
      Write("7extract/7plus.out", report);
      // An empty file name leaves only the report, for runs where the report claims a file the
      // engine never wrote.
      if (!file.empty()) Write("7extract/" + file, content);
      return 0;
    };
  }
  // The message is a header of "P", the recipient, sender N1ABC, route N9XYZ and subject "File",
  // then the body; every delivery in this fixture runs with bid KR0041.
  void Deliver(const std::string& body, const std::string& to = "N0CALL") {
    std::string path = Receive("m.txt", "P\n" + to + "\nN1ABC\nN9XYZ\nFile\n" + body);
    RunOstrel(path + " KR0041");
  }
  // Re-reads the operator's mailbox on each call, so a test that calls it twice sees the folder as
  // it is at that moment.
  std::vector<std::string> Notes() {
    std::vector<std::string> texts;
    for (const std::string& name : Files("mail/receive/N0CALL")) texts.push_back(Lf(Read("mail/receive/N0CALL/" + name)));
    return texts;
  }
  // Same as Notes, for the outgoing queue in mail/send.
  std::vector<std::string> Sent() {
    std::vector<std::string> texts;
    for (const std::string& name : Files("mail/send")) texts.push_back(Lf(Read("mail/send/" + name)));
    return texts;
  }
};

// The first success line has no quoted name and is passed over, the third is never reached, so
// only first.txt is filed, and under the upper-case name FIRST.TXT.
TEST_F(ReceptionTest, OnlyTheFirstUsableSuccessLineCounts) {
  EngineDecodes("Decoding successful! no name here\r\n"
                "Decoding successful! 'first.txt', 4 bytes.\r\n"
                "Decoding successful! 'second.txt', 4 bytes.\r\n",
                "first.txt");
  Deliver(kPart);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_NE(Notes()[0].find("FIRST.TXT has been successfully decoded."), std::string::npos);
  EXPECT_TRUE(Has("7decode/FIRST.TXT"));
  // The report is consumed: after a successful decode it no longer sits in 7extract.
  EXPECT_FALSE(Has("7extract/7plus.out"));
  EXPECT_EQ(RunReport(), "1 1");
}

TEST_F(ReceptionTest, NoReportNoSuccessNothingWritten) {
  // Two failures with engine exit code 2: no report at all, and a report with no success line;
  // neither may leave a note, a reply, a log or a report behind.
  for (const std::string& report : {std::string(), std::string("Decoding failed.\r\n")}) {
    // Capturing report by reference is enough here, since Deliver runs the script within the same
    // loop pass.
    engine.script = [&, this](const std::string&) {
      if (!report.empty()) Write("7extract/7plus.out", report);
      return 2;
    };
    Deliver(kPart);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(Has("7pluslog.txt"));
    EXPECT_FALSE(Has("7extract/7plus.out"));
    EXPECT_EQ(RunReport(), "0 0");
  }
}

// engine.folders records the current folder at each engine call; the comparison ignores letter
// case, while the restored folder must match exactly.
TEST_F(ReceptionTest, EngineRunsInTheExtractFolderAndTheFolderIsRestored) {
  ASSERT_TRUE(platform.SetCurrentFolder("C:\\KESTRUM\\mail"));
  EngineDecodes("nothing\r\n");
  Deliver(kPart);
  ASSERT_EQ(engine.folders.size(), 1u);
  EXPECT_TRUE(EqualsIgnoringCase(engine.folders[0], "C:\\KESTRUM\\7extract")) << engine.folders[0];
  EXPECT_EQ(platform.CurrentFolder(), "C:\\KESTRUM\\mail");
}

TEST_F(ReceptionTest, FailedCopyInto7decodeKeepsTheFileAndSaysSo) {
  // With 7decode gone the copy can't succeed, so the file has to remain in 7extract.
  std::filesystem::remove_all(Native("7decode"));
  EngineDecodes("Decoding successful! 'file.zip', 4 bytes.\r\n", "file.zip");
  Deliver(kPart);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_NE(Notes()[0].find("Couldn't open - C:\\KESTRUM\\7decode\\FILE.ZIP or FILE.ZIP\n"),
            std::string::npos);
  EXPECT_TRUE(Has("7extract/file.zip"));
  // The log still records the 7DECODE path even though the copy failed.
  EXPECT_NE(Lf(Read("7pluslog.txt")).find("[SUCCESS] 7DECODE\\FILE.ZIP"), std::string::npos);
  EXPECT_EQ(Sent().size(), 1u);  // still acknowledged
}

TEST_F(ReceptionTest, ExistingDecodedFileAndTheOverwriteSetting) {
  for (bool overwrite : {false, true}) {
    std::string ini = Read("servers/receive/Ostrel.ini");
    std::size_t at = ini.find("overwrite decoded = ");
    // Offset 20 is the length of "overwrite decoded = ", so this swaps the single digit after it;
    // the setting is assumed to hold a one-character value.
    ini[at + 20] = overwrite ? '1' : '0';
    Write("servers/receive/Ostrel.ini", ini);
    // A file of the decoded name already waits in 7decode, holding "old".
    Write("7decode/DATA.TAR.ZIP", "old");
    EngineDecodes("Decoding successful! 'data.tar.zip', 3 bytes.\r\n", "data.tar.zip", "new");
    Deliver(kPart);
    EXPECT_EQ(Read("7decode/DATA.TAR.ZIP"), overwrite ? "new" : "old");
    // Without overwrite the new file stays in 7extract, and the note names that folder instead.
    EXPECT_EQ(Has("7extract/data.tar.zip"), !overwrite);
    std::string note = Notes().back();
    EXPECT_NE(note.find(overwrite ? "put in the C:\\KESTRUM\\7DECODE directory"
                                  : "put in the C:\\KESTRUM\\7EXTRACT directory"),
              std::string::npos);
    EXPECT_EQ(note.find("Zip Message"), std::string::npos);  // ".TAR.ZIP" is no ZIP archive name
    // No program is started for a name like this, unlike the archive checker a FILE.ZIP gets in
    // CorrectionCompletesTheWaitingFile.
    EXPECT_TRUE(platform.started.empty());
    // Emptying the mailbox keeps the second pass from reading the first pass's note.
    std::filesystem::remove_all(Native("mail/receive/N0CALL"));
    std::filesystem::create_directory(Native("mail/receive/N0CALL"));
  }
}

TEST_F(ReceptionTest, WhoIsAcknowledged) {
  struct Case {
    std::string to, bodyBefore;
    bool acknowledged;
  } cases[] = {
      {"N0CALL", "", true},
      {"n0call", "", true},
      {"N0CALL-1", "", false},                  // addressed to another callsign
      {"N0CALL", "From 7PSERV@N0BBS\n", false},  // an automatic server
  };
  for (const Case& c : cases) {
    // Each case starts with an empty queue, so the count checked is this case's alone.
    std::filesystem::remove_all(Native("mail/send"));
    std::filesystem::create_directory(Native("mail/send"));
    EngineDecodes("Decoding successful! 'pic.gif', 4 bytes.\r\n", "pic.gif");
    // bodyBefore goes ahead of the part, so the server line is read before the 7PLUS text.
    Deliver(c.bodyBefore + kPart, c.to);
    EXPECT_EQ(Sent().size(), c.acknowledged ? 1u : 0u) << c.to << c.bodyBefore;
    if (c.acknowledged) {
      EXPECT_NE(Sent()[0].find("7+ACK: PIC.GIF\n"), std::string::npos);
    }
  }
}

TEST_F(ReceptionTest, ErrorReportOnlyForOwnMail) {
  engine.script = [this](const std::string&) {
    Write("7extract/7plus.out", "not decoded\r\n");
    // Exit code 11 comes with an error report, FILE.err, framed as a text block.
    Write("7extract/FILE.err", " go_text. FILE.ERR\r\nreport\r\n stop_text.\r\n");
    return 11;
  };
  // For another callsign nothing goes out and the error report is left in place.
  Deliver(kPart, "N0CALL-1");
  EXPECT_TRUE(Notes().empty());
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Has("7extract/FILE.err"));  // stays for the operator
  Deliver(kPart, "N0CALL");
  ASSERT_EQ(Notes().size(), 1u);
  ASSERT_EQ(Sent().size(), 1u);
  // The error report is sent back to the sender through N9XYZ under subject "7+ :FILE.ERR", with
  // the bid of the run and the report's lines, then the footer.
  EXPECT_EQ(Sent()[0],
            "P\nN1ABC\nN9XYZ\n7+ :FILE.ERR\nKR0041\n go_text. FILE.ERR\nreport\n stop_text.\n\n\n"
            "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"
            "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n");
  EXPECT_FALSE(Has("7extract/FILE.err"));
  EXPECT_FALSE(Has("7extract/FILE.7PL"));
  EXPECT_TRUE(Has("7extract/7plus.out"));  // neither read nor deleted
  EXPECT_EQ(RunReport(), "1 1");
  // The request is named after the note: strictly later.
  std::vector<std::string> note = Files("mail/receive/N0CALL"), sent = Files("mail/send");
  // File names are hex numbers, so parsing them with base 16 orders them by the value they were
  // created from.
  EXPECT_LT(std::stoul(note[0], nullptr, 16), std::stoul(sent[0], nullptr, 16));
}

// No FILE.7mf waits in 7extract, so the correction has nothing to complete: the engine is not run
// and the stale FILE.err is removed along with file.cor.
TEST_F(ReceptionTest, CorrectionWithoutPendingDecodeIsDropped) {
  Write("7extract/FILE.err", "old report");
  Deliver(" go_text. file.cor\ncorrection\n stop_text.\n");
  EXPECT_TRUE(engine.commandLines.empty());
  EXPECT_FALSE(Has("7extract/file.cor"));
  EXPECT_FALSE(Has("7extract/FILE.err"));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ReceptionTest, CorrectionCompletesTheWaitingFile) {
  // The metafile marks a decode waiting for its correction.
  Write("7extract/FILE.7mf", "metafile");
  engine.script = [this](const std::string&) {
    Write("7extract/7plus.out", "Correction successful! 'file.zip', 4 bytes.\r\n");
    Write("7extract/file.zip", "data");
    return 0;
  };
  Deliver(" go_text. file.cor\ncorrection\n stop_text.\n");
  // The engine gets the correction's name in upper case.
  EXPECT_EQ(engine.commandLines, std::vector<std::string>{"-k -Q FILE.COR"});
  EXPECT_TRUE(Has("7decode/FILE.ZIP"));
  ASSERT_EQ(Notes().size(), 1u);
  // A plain .ZIP name gives the "Zip Message" note heading, which ".TAR.ZIP" does not.
  EXPECT_NE(Notes()[0].find("Zip Message from N1ABC @ N9XYZ\n\n"), std::string::npos);
  ASSERT_EQ(platform.started.size(), 1u);  // the archive checker
  EXPECT_EQ(platform.started[0].arguments[0], "C:\\KESTRUM\\7decode\\FILE.ZIP");
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_EQ(RunReport(), "1 1");
}

TEST_F(ReceptionTest, UnsafeDecodedNameIsNotFiled) {
  // The report names ".." and no file is written, so the name has to be refused before anything is
  // moved.
  EngineDecodes("Decoding successful! '..', 4 bytes.\r\n");
  Deliver(kPart);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_NE(Notes()[0].find("not a plain file name, so the file was not filed"), std::string::npos);
  EXPECT_FALSE(Has("7pluslog.txt"));
}

}  // namespace
