// A file's road through the built ostrel, the real 7PLUS engine and the
// real archive checker, with the clock pinned: parts arrive in personal
// messages, a damaged part brings a correction request, the correction
// file completes the file, and a ZIP archive gets its member listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/e2e/program_runner.h"
#include "tests/station_fixture.h"

namespace {

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";

class ReceptionProgramTest : public StationTest {
 protected:
  ReceptionProgramTest() {
    std::filesystem::copy_file(ARVET_PROGRAM, Native("arvet.exe"));
  }
  // Sends the file's bytes as the body of a personal message from N1ABC
  // and runs ostrel on it; returns the run report.
  std::string Deliver(const std::string& payload, const std::string& id = "KR0041") {
    std::string message = Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\nFile for you\nHere it comes:\n\n") +
                          payload + Crlf("\n73 de N1ABC\n");
    Write("mail/receive/N0CALL/msg.txt", message);
    ProgramRun run = RunProgram(OSTREL_PROGRAM, {"C:\\KESTRUM\\mail\\receive\\N0CALL\\msg.txt", id},
                                tree.Root(), tree.Root(), "1998-03-05 14:07:00");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
    return Lf(Read("servers/receive/Ostrel.rep"));
  }
  std::string Vector(const std::string& path) const { return TempTreeRead(kVectors + path); }
  static std::string TempTreeRead(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The files of a folder that the run wrote, with their texts.
  std::string OnlyFile(const std::string& folder) {
    std::vector<std::string> names = Files(folder);
    EXPECT_EQ(names.size(), 1u) << folder;
    return names.empty() ? std::string() : Lf(Read(folder + "/" + names[0]));
  }
  void ClearMail() {
    for (const char* folder : {"mail/send", "mail/receive/N0CALL"})
      for (const std::string& name : Files(folder)) std::filesystem::remove(Native(std::string(folder) + "/" + name));
  }
};

TEST_F(ReceptionProgramTest, OnePartFileIsDecodedFiledNotedLoggedAndAcknowledged) {
  EXPECT_EQ(Deliver(Vector("decode-text-single/input/notes.7pl")), "1\n1\n");
  EXPECT_TRUE(Read("7decode/NOTES.TXT") == Vector("decode-text-single/output/notes.txt"));
  EXPECT_TRUE(Files("7extract").empty());
  EXPECT_EQ(OnlyFile("mail/receive/N0CALL"),
            "N\nN0CALL\nSYSTEM\n\n7PLUS Report\nNOTES.TXT has been successfully decoded.\n\n"
            "The file has been put in the C:\\KESTRUM\\7DECODE directory\n\n"
            "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"
            "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n");
  EXPECT_EQ(OnlyFile("mail/send"),
            "P\nN1ABC\nN9XYZ.#NE\n7+ACK: NOTES.TXT\nKR0041\n\n"
            "Complete file received at 14:07 -  5 Mar 1998 \n\n"
            "Thank you for your message. 73 from the operator of N0CALL.\n\n\n"
            "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"
            "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n");
  EXPECT_EQ(Lf(Read("7pluslog.txt")),
            " 5 Mar 1998 14:07 - [SUCCESS] 7DECODE\\NOTES.TXT, personal mail from N1ABC.\n");
  EXPECT_TRUE(Has("archive/7plus/NOTES.7PL"));
  EXPECT_FALSE(Has("mail/receive/N0CALL/msg.txt"));
}

TEST_F(ReceptionProgramTest, DamagedPartBringsACorrectionRequestAndTheCorrectionCompletesTheFile) {
  for (int part = 1; part <= 4; ++part) {
    EXPECT_EQ(Deliver(Vector("decode-corrupt-line/input/data.p0" + std::to_string(part))), "0\n0\n")
        << part;  // parts still on their way: no request yet
  }
  EXPECT_EQ(Deliver(Vector("decode-corrupt-line/input/data.p05")), "1\n1\n");
  std::string note = OnlyFile("mail/receive/N0CALL");
  EXPECT_EQ(note.substr(0, note.find("This file")),
            "N\nN0CALL\nSYSTEM\n\n7PLUS Report\nError in 7plus file DATA.P05 - from N1ABC\n"
            "Correction file requested\n\n");
  std::string request = OnlyFile("mail/send");
  EXPECT_EQ(request.rfind("P\nN1ABC\nN9XYZ.#NE\n7+ :DATA.ERR\nKR0041\n", 0), 0u) << request;
  EXPECT_NE(request.find(Lf(Vector("decode-corrupt-line/output/data.err"))), std::string::npos);
  EXPECT_NE(Lf(Read("7pluslog.txt")).find("[ ERROR ]  7DECODE\\DATA.P05, personal mail from N1ABC."),
            std::string::npos);

  ClearMail();
  // The sender answers with the correction file made from its original.
  EXPECT_EQ(Deliver(Vector("apply-cor/input/data.cor"), "KR0042"), "1\n1\n");
  EXPECT_TRUE(Read("7decode/DATA.BIN") == Vector("make-cor/input/src/data.bin"));
  EXPECT_NE(OnlyFile("mail/receive/N0CALL").find("DATA.BIN has been successfully decoded."),
            std::string::npos);
  EXPECT_NE(OnlyFile("mail/send").find("7+ACK: DATA.BIN\nKR0042\n"), std::string::npos);
  EXPECT_FALSE(Has("7extract/DATA.ERR"));
  EXPECT_FALSE(Has("7extract/data.err"));
}

// The built program on a disk that fills up at different points of the
// run: the message is kept or archived whole, nothing half-written is left
// behind, and the run report (when there is room for it) counts what was
// written.
TEST_F(ReceptionProgramTest, FullDiskLosesNothing) {
  // A long subject makes the message larger than its extraction, so that
  // one limit lets everything but the archive copy through.
  const std::string part = Vector("decode-text-single/input/notes.7pl");
  const std::string message =
      Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\n" + std::string(90, 's') + "\n\n") + part;
  // The extraction writes the part's lines with the host's line ends.
  const long extraction =
      static_cast<long>(Crlf(part + "\n\nOriginator : N1ABC@N9XYZ.#NE\n").size());
  const long whole = static_cast<long>(message.size());
  for (long limit : {100L, 250L, extraction - 1, extraction, whole - 1, whole}) {
    SCOPED_TRACE(limit);
    for (const char* folder : {"mail/send", "mail/receive/N0CALL", "7extract", "7decode"})
      for (const std::string& name : Files(folder)) std::filesystem::remove(Native(std::string(folder) + "/" + name));
    std::filesystem::remove_all(Native("archive"));
    std::filesystem::remove_all(Native("servers/work"));  // each limit is a station of its own
    std::filesystem::remove(Native("servers/receive/Ostrel.rep"));
    Write("mail/receive/N0CALL/msg.txt", message);
    ProgramRun run = RunProgram(OSTREL_PROGRAM, {"C:\\KESTRUM\\mail\\receive\\N0CALL\\msg.txt", "KR0041"},
                                tree.Root(), tree.Root(), "1998-03-05 14:07:00", limit);
    EXPECT_EQ(run.exitCode, 0);

    const bool kept = Has("mail/receive/N0CALL/msg.txt");
    if (kept) {
      EXPECT_TRUE(Read("mail/receive/N0CALL/msg.txt") == message);
    } else {
      EXPECT_TRUE(Read("archive/7plus/NOTES.7PL") == message);
      // Handled: everything made from it is there and whole.
      EXPECT_TRUE(Read("7decode/NOTES.TXT") == Vector("decode-text-single/output/notes.txt"));
      EXPECT_EQ(Files("mail/send").size(), 1u);
    }
    int notes = 0, replies = 0;
    for (const char* folder : {"mail/receive/N0CALL", "mail/send"}) {
      for (const std::string& name : Files(folder)) {
        if (name == "msg.txt") continue;
        const std::string text = Read(std::string(folder) + "/" + name);
        EXPECT_NE(text.find("by the Ostrel authors.\r\n"), std::string::npos) << name << " is not whole";
        ++(folder[5] == 'r' ? notes : replies);
      }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Native("")))
      EXPECT_NE(entry.path().filename().string().rfind("~$", 0), 0u) << entry.path();
    if (Has("servers/receive/Ostrel.rep")) {
      EXPECT_EQ(Lf(Read("servers/receive/Ostrel.rep")), std::to_string(notes) + "\n" + std::to_string(replies) + "\n");
    } else {
      EXPECT_NE(run.standardError.find("Bad File"), std::string::npos);
    }
    // Room for the extraction but not the archive copy: all was done, the
    // message stays; with room for everything, all goes well.
    if (limit >= extraction) {
      EXPECT_TRUE(Has("7decode/NOTES.TXT"));
    }
    EXPECT_EQ(kept, limit < whole);
  }
}

// A long name with commas is kept, as any station's engine keeps it: the
// success line's name ends at the "', " before the byte count.
TEST_F(ReceptionProgramTest, DecodedNameWithACommaIsFiledUnderItsOwnName) {
  tree.WriteFile("work/Report, final draft.pdf", "the sender's text\n");
  tree.MakeFolder("work/out");
  ASSERT_EQ(std::system(("cd " + tree.Path("work") + " && " SEVENPLUS_PROGRAM
                         " -y -Q -sb 5000 \"Report, final draft.pdf\" out/ >/dev/null").c_str()), 0);
  Write("7extract/A", "an unrelated file");
  EXPECT_EQ(Deliver(TempTreeRead(tree.Path("work/out/report__.7pl"))), "1\n1\n");
  EXPECT_EQ(Read("7decode/REPORT, FINAL DRAFT.PDF"), "the sender's text\n");
  EXPECT_EQ(Read("7extract/A"), "an unrelated file");
  EXPECT_NE(OnlyFile("mail/receive/N0CALL").find("REPORT, FINAL DRAFT.PDF has been successfully decoded."),
            std::string::npos);
  EXPECT_NE(OnlyFile("mail/send").find("7+ACK: REPORT, FINAL DRAFT.PDF\n"), std::string::npos);
}

// A file this station sent arrives damaged; the receiver's error report
// comes back and is answered with a correction file made from the offered
// original, which completes the receiver's file. The original and its folder
// are left as they were.
TEST_F(ReceptionProgramTest, ErrorReportIsAnsweredWithACorrectionFile) {
  const std::string original = Native("../FILES/UTILS/TOOL.ZIP");
  const auto mtime = std::filesystem::last_write_time(original);
  const std::string bytes = TempTreeRead(original);
  // The receiving station: the parts as they were sent, one line damaged.
  tree.MakeFolder("remote");
  const std::string remote = tree.Path("remote");
  ASSERT_EQ(std::system(("cd " + remote + " && " SEVENPLUS_PROGRAM " -y -Q -sb 1000 " + original + " >/dev/null").c_str()), 0);
  std::string part = TempTreeRead(remote + "/tool.p02");
  const std::size_t line = part.find('\n', part.find('\n') + 1) + 1;  // the first code line
  part.replace(line + 10, 6, "XXXXXX");
  std::ofstream(remote + "/tool.p02", std::ios::binary) << part;
  ASSERT_NE(std::system(("cd " + remote + " && " SEVENPLUS_PROGRAM " -k -Q tool >/dev/null").c_str()), 0);
  const std::string report = TempTreeRead(remote + "/tool.err");
  ASSERT_NE(report.find("7PLUS error report: TOOL.ZIP"), std::string::npos);

  EXPECT_EQ(Deliver(report), "0\n1\n");
  const std::vector<std::string> sent = Files("mail/send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(sent[0].size() - 4), ".srv");
  const std::string reply = Lf(Read("mail/send/" + sent[0]));
  const std::string head = "P\nN1ABC\nN9XYZ.#NE\n7+ :TOOL.COR\nKR0041\n\n";
  ASSERT_EQ(reply.rfind(head, 0), 0u) << reply.substr(0, 200);
  const std::string correction = reply.substr(head.size(), reply.find("\n\nThis file was generated") - head.size());

  // Nothing in the operator's folder changed, and nothing is left behind.
  EXPECT_EQ(tree.List("FILES/UTILS"), std::vector<std::string>{"TOOL.ZIP"});
  EXPECT_TRUE(TempTreeRead(original) == bytes);
  EXPECT_EQ(std::filesystem::last_write_time(original), mtime);
  EXPECT_TRUE(Files("7extract").empty());
  EXPECT_TRUE(Has("archive/7plus/TOOL.ERR"));

  // The receiver applies it and has the whole file.
  std::ofstream(remote + "/tool.cor", std::ios::binary) << correction;
  ASSERT_EQ(std::system(("cd " + remote + " && " SEVENPLUS_PROGRAM " -k -Q tool.cor >/dev/null").c_str()), 0);
  EXPECT_TRUE(TempTreeRead(remote + "/TOOL.ZIP") == bytes);

  // A report about a file that merely lies in a catalogue folder, and one
  // whose answer would write over a file of the operator's, get no answer.
  ClearMail();
  tree.WriteFile("FILES/UTILS/SECRET.ZIP", "not offered");
  std::string unlisted = report;
  unlisted.replace(unlisted.find("TOOL.ZIP"), 8, "SECRET.ZIP");
  EXPECT_EQ(Deliver(unlisted), "0\n0\n");
  tree.WriteFile("FILES/UTILS/tool.cor", "the operator's own");
  EXPECT_EQ(Deliver(report), "0\n0\n");
  EXPECT_EQ(TempTreeRead(Native("../FILES/UTILS/tool.cor")), "the operator's own");
  EXPECT_TRUE(Files("mail/send").empty());
  EXPECT_TRUE(Files("7extract").empty());
}

// A correction too big for one file goes out as all the files the engine
// made, each in its own reply: half a correction completes nothing.
TEST_F(ReceptionProgramTest, ASplitCorrectionGoesOutWhole) {
  tree.WriteFile("FILES/UTILS/DATA.BIN", Vector("make-cor-split/input/src/data.bin"));
  // The correction carries the original's time; the vector's was made in UTC.
  ASSERT_EQ(std::system(("touch -d '2024-05-06 07:08:10 UTC' " + tree.Path("FILES/UTILS/DATA.BIN")).c_str()), 0);
  setenv("TZ", "UTC", 1);
  Write("servers/receive/dirc.txt", Read("servers/receive/dirc.txt") + "DATA.BIN  a test file\r\n");
  EXPECT_EQ(Deliver(Vector("make-cor-split/input/ext/data.err")), "0\n2\n");
  std::map<std::string, std::string> replies;
  for (const std::string& name : Files("mail/send")) {
    const std::string text = Lf(Read("mail/send/" + name));
    const std::size_t subject = text.find("7+ :");
    replies[text.substr(subject + 4, text.find('\n', subject) - subject - 4)] = text;
  }
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_NE(replies["DATA.COR"].find(Lf(Vector("make-cor-split/output/src/data.cor"))), std::string::npos);
  EXPECT_NE(replies["DATA.C01"].find(Lf(Vector("make-cor-split/output/src/data.c01"))), std::string::npos);
  EXPECT_EQ(tree.List("FILES/UTILS"), (std::vector<std::string>{"DATA.BIN", "TOOL.ZIP"}));
}

TEST_F(ReceptionProgramTest, DecodedZipArchiveIsListedInTheNote) {
  // Build a small archive and its 7PLUS part with the tools we ship.
  tree.WriteFile("work/a.txt", "hello\n");
  tree.WriteFile("work/b.txt", std::string(300, 'b'));
  ASSERT_EQ(std::system(("cd " + tree.Path("work") + " && zip -q -X test.zip a.txt b.txt").c_str()), 0);
  tree.MakeFolder("work/out");
  ASSERT_EQ(std::system(("cd " + tree.Path("work") + " && " SEVENPLUS_PROGRAM " -y -Q -sb 5000 test.zip out/ >/dev/null").c_str()), 0);
  EXPECT_EQ(Deliver(TempTreeRead(tree.Path("work/out/test.7pl"))), "1\n1\n");
  std::string note = OnlyFile("mail/receive/N0CALL");
  EXPECT_NE(note.find("Zip Message from N1ABC @ N9XYZ.#NE\n\n\n\nTEST.ZIP Contains the following :-\n"
                      "        Name | Date       | Time       | Compressed      | Uncompressed   \n"),
            std::string::npos)
      << note;
  EXPECT_NE(note.find("       a.txt | "), std::string::npos) << note;
  EXPECT_NE(note.find("| 300            \n"), std::string::npos) << note;
}

}  // namespace
