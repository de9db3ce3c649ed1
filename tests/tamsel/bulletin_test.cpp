// Tamsel on a copy of the sample station: the bulletin's header, the body
// scan, extraction, decoding and correction with the real engine, and what
// becomes of the bulletin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text_util.h"
#include "platform/fake/faulty_platform.h"
#include "tamsel/do_bulletin.h"
#include "tamsel/program_entry.h"
#include "release_version.h"
#include "tests/station_fixture.h"

namespace {

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";
const char kHeader[] = "B  12345 ALL N1ABC@N9XYZ.#NE\nTo: ALL\nFrom: N1ABC\nDate: 240305/1020\nSubject: Notes\n";

class BulletinTest : public StationTest {
 protected:
  BulletinTest() {
    engineInUse = &realEngine;
    tree.MakeFolder("KESTRUM/mail/bulls");
  }
  void SetFlags(bool debug, bool keep, bool overwrite) {
    Write("servers/bulls/Tamsel.ini", Format("debug = %d\r\nkeep = %d\r\noverwrite = %d\r\n", debug, keep, overwrite));
  }
  // Stores a bulletin (its header and body as text, then raw bytes) and runs Tamsel on it.
  void Deliver(const std::string& text, const std::string& raw = "", const std::string& header = kHeader) {
    bulletin = Crlf(header + text) + raw;
    Write("mail/bulls/b.txt", bulletin);
    RunTamsel("C:\\KESTRUM\\mail\\bulls\\b.txt KR0041");
  }
  std::vector<std::string> Texts(const std::string& folder) {
    std::vector<std::string> texts;
    for (const std::string& name : Files(folder)) texts.push_back(Lf(Read(folder + "/" + name)));
    return texts;
  }
  void Clear() {
    for (const char* folder : {"mail/send/N0CALL", "mail/receive/N0CALL", "7extract", "7decode", "mail/bulls"})
      for (const std::string& name : Files(folder)) std::filesystem::remove(Native(std::string(folder) + "/" + name));
    std::filesystem::remove(Native("7pluslog.txt"));
    std::filesystem::remove(Native("servers/bulls/Tamsel.log"));
    std::filesystem::remove_all(Native("servers/work"));  // a kept bulletin's record: each case is a new bulletin
  }
  std::string Log() { return Lf(Read("servers/bulls/Tamsel.log")); }
  std::string TamselReport() { return Lf(Read("servers/bulls/Tamsel.rep")); }
  bool Kept() { return Has("mail/bulls/b.txt") && Read("mail/bulls/b.txt") == bulletin; }

  std::string bulletin;
};

TEST(BulletinSender, FromTheFourteenthCharacterOn) {
  struct Case {
    const char* line;
    const char* from;
    const char* bbs;
  } cases[] = {
      {"B  12345 ALL N1ABC@N9XYZ.#NE\n", "N1ABC", "N9XYZ.#NE"},
      {"B  12345 ALL  N1ABC\n", "N1ABC", ""},  // no "@": one blank passed over
      {"B  12345 ALL N1ABC", "N1ABC", ""},     // an unterminated line keeps its last character
      {"B  12345 ALL N1ABC@N9XYZ", "N1ABC", "N9XYZ"},
      {"B  short\n", "", ""},                  // too short to hold a sender
      {"\n", "", ""},
  };
  for (const Case& c : cases) {
    MessageHeader header;
    ReadBulletinSender(c.line, header);
    EXPECT_EQ(header.from, c.from) << c.line;
    EXPECT_EQ(header.fromBbs, c.bbs) << c.line;
  }
}

TEST_F(BulletinTest, APartIsDecodedFiledNotedAndLogged) {
  const std::string part = ReadNative(kVectors + "decode-text-single/input/notes.7pl");
  Deliver("Some words first.\n\n", part + "\r\n73\r\n");
  EXPECT_EQ(Read("7decode/notes.txt"), ReadNative(kVectors + "decode-text-single/output/notes.txt"));
  EXPECT_FALSE(Has("mail/bulls/b.txt"));  // handled: deleted
  EXPECT_EQ(TamselReport(), "1\n0\n");
  EXPECT_EQ(Lf(Read("7pluslog.txt")), " 5 Mar 1998 14:07 - [SUCCESS] 7DECODE\\NOTES.TXT, bulletin from N1ABC.\n");
  EXPECT_TRUE(Texts("mail/send/N0CALL").empty());
  const std::vector<std::string> notes = Texts("mail/receive/N0CALL");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "N\nN0CALL\nSYSTEM\n\n7PLUS Report\nnotes.txt has been successfully decoded.\n\n"
                      "The file has been put in the C:\\KESTRUM\\7DECODE directory\n\n\n\n"
                      "This file was generated automatically by TAMSEL Ver 20.R (32Bit)\n"
                      "Tamsel is a free 7PLUS and correction server for Kestrum bulletins, by the Ostrel authors.\n\n");
}

TEST_F(BulletinTest, MarkersInAnyLetterCase) {
  ScriptedEngine scripted(platform);
  engineInUse = &scripted;
  struct Case {
    std::string body;
    const char* extracted;
    std::vector<std::string> commandLines;
  } cases[] = {
      {" GO_7+. 001 of 001 NOTES.TXT\ncode\n stop_7+. (NOTES.7PL) [566E792D]\n", "NOTES.7PL", {"-k -Q NOTES"}},
      {"x Go_Text. Report.Cor\nline\n", "report.cor", {}},  // no waiting decode: the engine isn't asked
  };
  for (const Case& c : cases) {
    Clear();
    scripted.commandLines.clear();
    Write("7extract/keep.7pl", "");  // so that 7extract is not emptied by the run
    Deliver(c.body);
    EXPECT_EQ(scripted.commandLines, c.commandLines) << c.body;
    EXPECT_FALSE(Has("mail/bulls/b.txt")) << c.body;
    // A part stays for the engine; a correction file is always consumed.
    EXPECT_EQ(Has("7extract/" + std::string(c.extracted)), !c.commandLines.empty()) << c.body;
  }
}

TEST_F(BulletinTest, HumanModeHasTwoMoreHeaderLines) {
  Write("packet.ini", "[TERMINAL]\r\nHUMAN_MODE=TRUE\r\n");
  const std::string marker = " go_text. x.cor\n";
  for (int before : {1, 2}) {  // the marker in body line 7 (still header), then in line 8
    Clear();
    SetFlags(true, false, true);
    Deliver(std::string(before, '\n') + marker + "line\n");
    EXPECT_EQ(Kept(), before == 1) << before;
    EXPECT_NE(Log().find("Human Mode = TRUE"), std::string::npos);
  }
}

TEST_F(BulletinTest, WhatKeepsABulletin) {
  struct Case {
    std::string body;
    bool keepFlag;
    bool kept;
    const char* logSays;
  } cases[] = {
      {"No markers at all.\n", false, true, "stays where it is"},
      {" go_7+. 001 of 001 X.BIN\nno stop line\n", false, true, "NO STOP"},
      {" go_7+. 001 of 001 X.BIN\n stop_7+. X.7PL without a bracket\n", false, true, "names no file"},
      {" go_7+. 001 of 001 X.BIN\n stop_7+. (X.7PL without its end\n", false, true, "names no file"},
      {" go_7+. 001 of 001 X.BIN\n stop_7+. (..\\X.7PL)\n", false, true, "BAD file name"},
      {" go_text. a.c ..\nline\n", false, true, "BAD file name"},
      {" go_text. report.err\nline\n", false, false, ""},  // only extracted
      {" go_text. report.err\nline\n", true, true, ""},
  };
  for (const Case& c : cases) {
    Clear();
    SetFlags(true, c.keepFlag, true);
    Deliver(c.body);
    EXPECT_EQ(Kept(), c.kept) << c.body;
    EXPECT_NE(Log().find(c.logSays), std::string::npos) << c.body;
    EXPECT_EQ(TamselReport(), "0\n0\n") << c.body;
  }
  EXPECT_EQ(Lf(Read("7extract/report.err")), " go_text. report.err\nline\n\n\nSender - N1ABC\n");
}

// A damaged part: the operator's note and a request to the bulletin's
// sender, or to the automatic server that posted it.
TEST_F(BulletinTest, DamagedPartBringsACorrectionRequest) {
  for (const char* poster : {"", "Posted by auto7p@n0bbsy\n"}) {
    Clear();
    for (int p = 1; p <= 4; ++p) {
      const std::string name = "data.p0" + std::to_string(p);
      Write("7extract/" + name, ReadNative(kVectors + "decode-corrupt-line/input/" + name));
    }
    Deliver(poster, ReadNative(kVectors + "decode-corrupt-line/input/data.p05"));
    const std::string to = *poster ? "AUTO7P" : "N1ABC";
    const std::vector<std::string> sent = Texts("mail/send/N0CALL");  // the user's send folder
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("P\n" + to + "\nN9XYZ.#NE\n7+ :DATA.P05\nKR0041\n go_text. DATA.ERR\n", 0), 0u) << sent[0];
    // The report, two line ends, and the footer block (two more, the footer, one more).
    EXPECT_NE(sent[0].find(" stop_text.\n\n\n\n\nThis file was generated automatically by TAMSEL"), std::string::npos);
    EXPECT_EQ(sent[0].substr(sent[0].size() - 10), "authors.\n\n");
    const std::vector<std::string> notes = Texts("mail/receive/N0CALL");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("N\nN0CALL\nSYSTEM\n\nTamsel Report\nError in 7plus file DATA.P05 - from " + to +
                                 "\nCorrection file requested\n\n\n\nThis file was generated automatically by TAMSEL",
                             0),
              0u)
        << notes[0];
    EXPECT_FALSE(Has("7extract/DATA.P05"));
    EXPECT_FALSE(Has("7extract/DATA.err"));
    EXPECT_FALSE(Has("7extract/7plus.out"));
    EXPECT_NE(Lf(Read("7pluslog.txt")).find("[ ERROR ]7EXTRACT\\DATA.P05, bulletin from " + to + "."),
              std::string::npos);
    EXPECT_EQ(TamselReport(), "1\n1\n");
  }
}

// A correction request goes only to one plain callsign; otherwise the
// operator's note says none was requested and the debug log says why.
TEST_F(BulletinTest, CorrectionRequestOnlyToAPlainCallsign) {
  SetFlags(true, false, true);
  struct Case {
    const char* headerLine;
    const char* to;  // nullptr: no request
  } cases[] = {
      {"B  12345 ALL N1ABC-15@N9XYZ.#NE", "N1ABC-15"},
      {"B 1 ALL", nullptr},                        // no sender at all
      {"B  123456 ALL N1ABC@N9XYZ.#NE", nullptr},  // a six-digit number: " N1ABC"
      {"B  12345 ALL N1ABC N2DEF", nullptr},       // two words
      {"B  12345 ALL N1ABC-@N9XYZ.#NE", nullptr},
      {"B  12345 ALL N1ABC-123@N9XYZ.#NE", nullptr},
      {"B  12345 ALL N1.ABC@N9XYZ.#NE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerLine);
    Clear();
    for (int p = 1; p <= 4; ++p) {
      const std::string name = "data.p0" + std::to_string(p);
      Write("7extract/" + name, ReadNative(kVectors + "decode-corrupt-line/input/" + name));
    }
    Deliver("", ReadNative(kVectors + "decode-corrupt-line/input/data.p05"),
            std::string(c.headerLine) + "\nTo: ALL\nFrom: N1ABC\nDate: 240305/1020\nSubject: Notes\n");
    const std::vector<std::string> sent = Texts("mail/send/N0CALL");
    const std::vector<std::string> notes = Texts("mail/receive/N0CALL");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_FALSE(Has("7extract/DATA.P05"));
    EXPECT_FALSE(Has("mail/bulls/b.txt"));
    if (c.to) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].rfind(std::string("P\n") + c.to + "\nN9XYZ.#NE\n7+ :DATA.P05\n", 0), 0u) << sent[0];
      EXPECT_EQ(TamselReport(), "1\n1\n");
    } else {
      EXPECT_TRUE(sent.empty()) << sent[0];
      EXPECT_NE(notes[0].find("\nNo correction file requested: the sender is no callsign\n"), std::string::npos)
          << notes[0];
      EXPECT_NE(Log().find("No correction request for DATA.P05: the sender '"), std::string::npos) << Log();
      EXPECT_EQ(TamselReport(), "1\n0\n");
    }
  }
}

// Correction files that arrive in bulletins complete the waiting file.
TEST_F(BulletinTest, CorrectionFilesCompleteTheWaitingDecode) {
  // A damaged file's metafile waits in 7extract; the correction completes it.
  Write("7extract/data.7mf", ReadNative(kVectors + "apply-cor/input/data.7mf"));
  Write("7extract/data.7ix", ReadNative(kVectors + "apply-cor/input/data.7ix"));
  Deliver("", ReadNative(kVectors + "apply-cor/input/data.cor"));
  EXPECT_EQ(Read("7decode/data.bin"), ReadNative(kVectors + "apply-cor/output/data.bin"));
  ASSERT_EQ(Texts("mail/receive/N0CALL").size(), 1u);
  EXPECT_NE(Texts("mail/receive/N0CALL")[0].find("data.bin has been successfully decoded."), std::string::npos);
  EXPECT_TRUE(Texts("mail/send/N0CALL").empty());
  EXPECT_EQ(TamselReport(), "1\n0\n");
  EXPECT_TRUE(Files("7extract").empty());

  // With only the part and no metafile the engine is asked, finds nothing
  // to correct, and the correction file goes.
  Clear();
  ScriptedEngine scripted(platform);
  engineInUse = &scripted;
  Write("7extract/data.7pl", "a waiting part");
  Deliver("", ReadNative(kVectors + "apply-cor/input/data.cor"));
  EXPECT_EQ(scripted.commandLines, std::vector<std::string>{"-k -Q data.cor"});
  EXPECT_FALSE(Has("7extract/data.cor"));
  EXPECT_EQ(TamselReport(), "0\n0\n");
  // Neither metafile nor part: the engine is not asked.
  Clear();
  scripted.commandLines.clear();
  Deliver("", ReadNative(kVectors + "apply-cor/input/data.cor"));
  EXPECT_TRUE(scripted.commandLines.empty());
  EXPECT_FALSE(Has("7extract/data.cor"));
}

// A bulletin is deleted only once everything made from it is written.
TEST_F(BulletinTest, AFailedWriteKeepsTheBulletin) {
  using Op = FaultyPlatform::Op;
  const std::string part = ReadNative(kVectors + "decode-text-single/input/notes.7pl");
  const FaultyPlatform::Fault faults[] = {
      {Op::Write, "*\\servers\\work\\~$*.7PL"},         // the extraction, written in the work folder
      {Op::ChangeFolder, "*7extract"},
      {Op::Write, "*\\servers\\work\\tamsel-*.s*"},     // the note, written in the work folder
      {Op::Place, "*\\N0CALL\\????????.txt"},         // the note, put in place
  };
  for (const auto& fault : faults) {
    Clear();
    bulletin = Crlf(kHeader) + part;
    Write("mail/bulls/b.txt", bulletin);
    FaultyPlatform faulty(platform);
    faulty.Add(fault);
    RunTamselDriver(faulty, realEngine, "C:\\KESTRUM\\mail\\bulls\\b.txt KR0041");
    EXPECT_FALSE(faulty.struck.empty()) << fault.path;
    EXPECT_TRUE(Kept()) << fault.path;
    EXPECT_TRUE(Texts("mail/receive/N0CALL").empty()) << fault.path;  // no half note
    EXPECT_EQ(TamselReport(), "0\n0\n") << fault.path;
  }
}

// A decoded file copied into 7decode (where it can't be renamed into it)
// whose received copy can't be removed from 7extract: the note and the
// debug log say a copy stays there.
TEST_F(BulletinTest, AReceivedCopyThatStaysIsSaidSo) {
  SetFlags(true, false, true);
  bulletin = Crlf(kHeader) + ReadNative(kVectors + "decode-text-single/input/notes.7pl");
  Write("mail/bulls/b.txt", bulletin);
  FaultyPlatform faulty(platform);
  faulty.Add({FaultyPlatform::Op::Rename, "*\\7extract\\notes.txt"});
  faulty.Add({FaultyPlatform::Op::Delete, "*\\7extract\\notes.txt"});
  RunTamselDriver(faulty, realEngine, "C:\\KESTRUM\\mail\\bulls\\b.txt KR0041");
  EXPECT_FALSE(faulty.struck.empty());
  EXPECT_TRUE(Has("7decode/notes.txt"));
  const std::string line = "Couldn't delete - C:\\KESTRUM\\7extract\\notes.txt: a copy stays there as well\n";
  ASSERT_EQ(Texts("mail/receive/N0CALL").size(), 1u);
  EXPECT_NE(Texts("mail/receive/N0CALL")[0].find("7DECODE directory\n\n" + line), std::string::npos);
  EXPECT_NE(Log().find(line), std::string::npos) << Log();
}

// A refused timer would never tick: tamsel.exe does the work at once.
TEST(TamselTimer, ARefusedTimerMeansTheWorkIsDoneAtOnce) {
  for (bool granted : {true, false}) {
    int ticks = 0;
    EXPECT_EQ(StartTickOrWorkNow([&] { return granted; }, [&] { ++ticks; }), granted);
    EXPECT_EQ(ticks, granted ? 0 : 1);
  }
}

TEST_F(BulletinTest, VersionInfoAndNothingToOpen) {
  ASSERT_TRUE(platform.SetCurrentFolder("C:\\KESTRUM"));
  RunTamsel("/INFO");
  EXPECT_EQ(Lf(Read("servers/bulls/Tamsel.txt")).rfind("Tamsel is a part of Ostrel\n\n", 0), 0u);
  EXPECT_NE(Read("servers/bulls/Tamsel.txt").find("release " KESTRUM_RELEASE_VERSION " (its version box and "
                                                  "footer say 20.R (32Bit)).\r\n"),
            std::string::npos);
  EXPECT_FALSE(Has("servers/bulls/Tamsel.rep"));
  Write("servers/bulls/Tamsel.rep", "2\r\n3\r\n");
  const std::string problem = RunTamsel("C:\\KESTRUM\\mail\\bulls\\none.txt KR0041");
  EXPECT_NE(problem.find("can't open the bulletin"), std::string::npos);
  EXPECT_FALSE(Has("servers/bulls/Tamsel.rep"));  // not the earlier run's either
}

}  // namespace
