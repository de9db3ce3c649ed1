// Every step of a run that writes, made to fail the way a full or failing
// disk makes it fail: the received message is still there or completely
// archived, no half-written file is left for the host or a later run to take
// as whole, and the run report counts only what was written. A run that
// keeps its message keeps its record too: the next run of the message, on
// a disk that works again, finishes the job, and then the station holds
// what one uninterrupted run makes, nothing twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/text_util.h"
#include "ostrel/run/program_entry.h"
#include "platform/fake/faulty_platform.h"
#include "tests/station_fixture.h"

namespace {

using Op = FaultyPlatform::Op;

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";
const char kLastFooterLine[] = "by the Ostrel authors.\r\n";

enum class Fate { Kept, Archived };

struct Row {
  const char* step;
  std::vector<FaultyPlatform::Fault> faults;
  Fate fate;
  const char* logSays;  // what the debug log must tell of it (nothing: "")
};

// Where a run writes what it places: the work folder. Its messages, notes
// and archive copies are written there in turn under the names of the
// run's record ("ostrel-<identity>.s<step>"); files that replace others
// under "~$<name>".
const char kPlaced[] = "*\\servers\\work\\ostrel-*.s*";

class NothingLostTest : public StationTest {
 protected:
  NothingLostTest() {
    engineInUse = &realEngine;
    EnableDebug();
  }

  // Delivers a personal message from N1ABC that carries `payload` and runs
  // Ostrel on the faulty platform.
  void RunWithFault(const std::vector<FaultyPlatform::Fault>& faults, const std::string& payload) {
    lastFault = faults.back().op;
    message = Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\nFile for you\nHere it comes:\n\n") + payload +
              Crlf("\n73 de N1ABC\n");
    Write("mail/receive/N0CALL/msg.txt", message);
    RunAgain(faults);
  }

  // Runs Ostrel on the message as it lies now.
  void RunAgain(const std::vector<FaultyPlatform::Fault>& faults) {
    FaultyPlatform faulty(platform);
    for (const FaultyPlatform::Fault& fault : faults) faulty.Add(fault);
    RunOstrelDriver(faulty, realEngine, "C:\\KESTRUM\\mail\\receive\\N0CALL\\msg.txt KR0041");
    struck = faulty.struck;
  }

  // What a run made that others read, names aside (the clock names them):
  // the notes' and replies' texts, the filed files, the 7PLUS log's lines,
  // the archive, the operator's folder of files, whether the message stays.
  std::multiset<std::string> Made() const {
    std::multiset<std::string> made;
    for (const char* folder : {"mail/receive/N0CALL", "mail/send", "7decode", "archive/7plus", "../FILES/UTILS"})
      if (Has(folder))
        for (const std::string& name : Files(folder)) {
          const bool named = std::string(folder) != "mail/receive/N0CALL" && std::string(folder) != "mail/send";
          made.insert(std::string(folder) + (named || name == "msg.txt" ? "/" + name : "") + ": " +
                      Lf(Read(std::string(folder) + "/" + name)));
        }
    if (Has("7pluslog.txt")) {
      const std::string log = Lf(Read("7pluslog.txt"));
      // Whole lines without their time; what a full disk cut short is no line.
      for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start && log[end - 1] == '.') made.insert("7pluslog: " + log.substr(log.find(" - ", start), end - log.find(" - ", start)));
    }
    return made;
  }

  // The checks every row must pass; `what` names the row.
  void ExpectNothingLost(const std::string& what, Fate fate, const std::string& logSays = "") {
    EXPECT_FALSE(struck.empty()) << what << ": the fault never struck";
    const std::string log = Lf(Read("servers/receive/Ostrel.log"));
    const std::size_t said = log.find(logSays);
    EXPECT_NE(said, std::string::npos) << what << ": the debug log does not say '" << logSays << "'";
    // The system's reason follows on a line of its own.
    if (!logSays.empty() && said != std::string::npos) {
      const std::size_t next = log.find('\n', said) + 1;
      EXPECT_EQ(log.substr(next, log.find('\n', next) - next), "  reason: " + FaultyPlatform::ReasonOf(lastFault))
          << what;
    }
    std::filesystem::remove(Native("servers/receive/Ostrel.log"));
    const std::vector<std::string> archived =
        Has("archive/7plus") ? Files("archive/7plus") : std::vector<std::string>{};
    if (fate == Fate::Kept) {
      EXPECT_TRUE(Read("mail/receive/N0CALL/msg.txt") == message) << what << ": the message is not kept";
    } else {
      ASSERT_EQ(archived.size(), 1u) << what;
      EXPECT_TRUE(Read("archive/7plus/" + archived[0]) == message) << what << ": the archive copy";
    }
    for (const std::string& name : archived)
      EXPECT_TRUE(Read("archive/7plus/" + name) == message) << what << ": a partial archive copy";

    // No temporary or half-written file anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Native(""))) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name.rfind("~$", 0), 0u) << what << ": left " << entry.path();
    }
    // The work folder holds finished marks and, for a message that stays,
    // the record of its run.
    int records = 0;
    for (const std::string& name : Files("servers/work")) {
      const bool mark = name.size() > 4 && name.compare(name.size() - 4, 4, ".fin") == 0;
      const bool record = name.size() > 4 && name.compare(name.size() - 4, 4, ".job") == 0;
      EXPECT_TRUE(mark || record) << what << ": the work folder holds " << name;
      records += record;
    }
    EXPECT_EQ(records, fate == Fate::Kept ? 1 : 0) << what << ": the record of the run";
    int notes = 0, replies = 0;
    for (const char* folder : {"mail/receive/N0CALL", "mail/send"}) {
      for (const std::string& name : Files(folder)) {
        if (name == "msg.txt") continue;
        const std::string text = Read(std::string(folder) + "/" + name);
        EXPECT_TRUE(text.size() >= sizeof kLastFooterLine - 1 &&
                    text.compare(text.size() - (sizeof kLastFooterLine - 1), std::string::npos,
                                 kLastFooterLine) == 0)
            << what << ": " << folder << "/" << name << " is not complete";
        ++(folder[5] == 'r' ? notes : replies);
      }
    }
    if (Has("servers/receive/Ostrel.rep")) {
      EXPECT_EQ(RunReport(), std::to_string(notes) + " " + std::to_string(replies)) << what;
    } else {
      ASSERT_EQ(platform.messageBoxes.size(), 1u) << what << ": no report and no box";
      EXPECT_EQ(platform.messageBoxes[0].caption, "Bad File") << what;
    }
    // A filed file is whole.
    if (Has("7decode/NOTES.TXT")) {
      EXPECT_TRUE(Read("7decode/NOTES.TXT") == ReadNative(kVectors + "decode-text-single/output/notes.txt"))
          << what << ": the filed file is not whole";
    }
  }

  // Clears what a row's run leaves besides the station's own files: the
  // work folder, the 7PLUS log, the run report, and `folders`.
  void Clear(const std::vector<std::string>& folders) {
    std::filesystem::remove_all(Native("archive"));
    std::filesystem::remove_all(Native("servers/work"));
    std::filesystem::remove(Native("7pluslog.txt"));
    std::filesystem::remove(Native("servers/receive/Ostrel.rep"));
    for (const std::string& folder : folders)
      for (const std::string& name : Files(folder)) std::filesystem::remove(Native(folder + "/" + name));
    platform.messageBoxes.clear();
  }

  // For a message that stayed: the next run, on a disk that works, finishes
  // the job, and the station then holds what one uninterrupted run makes.
  void ExpectFinishedOnce(const std::string& what, Fate fate, const std::multiset<std::string>& uninterrupted) {
    if (fate != Fate::Kept) return;
    RunAgain({});
    EXPECT_EQ(Made(), uninterrupted) << what << ": the run after the failed one";
    EXPECT_TRUE(Files("servers/work").empty() || Files("servers/work").size() == 1)
        << what << ": the record stays after the job was finished";
  }

  std::string message;
  std::vector<std::string> struck;
  Op lastFault = Op::Open;
};

// A one-part file, decoded, filed, noted, logged, acknowledged and archived.
TEST_F(NothingLostTest, DecodingAFile) {
  const std::string part = ReadNative(kVectors + "decode-text-single/input/notes.7pl");
  const Row rows[] = {
      {"extraction write", {{Op::Write, "*\\work\\~$NOTES.7PL"}}, Fate::Kept,
       "Couldn't write C:\\KESTRUM\\7extract\\NOTES.7PL completely"},
      {"extraction close", {{Op::Close, "*\\work\\~$NOTES.7PL"}}, Fate::Kept, "Couldn't write"},
      {"extraction on the disk", {{Op::Sync, "*\\work\\~$NOTES.7PL"}}, Fate::Kept, "Couldn't write"},
      {"extraction put in place", {{Op::Rename, "*\\work\\~$NOTES.7PL"}}, Fate::Kept, "Couldn't write"},
      {"change into 7extract", {{Op::ChangeFolder, "*7extract"}}, Fate::Kept, "the engine is not run"},
      // The message is read whole at each look: its identity for the run's
      // record (1, 2 at the end), the header (3), the /ack search (4, 5 at
      // the end), the stop line (6), the extraction (7, 8).
      {"message read for the stop line", {{Op::Read, "*\\msg.txt", 6}}, Fate::Kept, "NO STOP"},
      {"message read at the end of the extraction", {{Op::Read, "*\\msg.txt", 8}}, Fate::Kept,
       "couldn't be read to its end"},
      // Filed with a rename; where that can't be done, with a copy.
      {"decode copy write", {{Op::Rename, "*\\7extract\\NOTES.TXT"}, {Op::Write, "*\\work\\~$NOTES.TXT"}},
       Fate::Archived, "Couldn't copy - NOTES.TXT"},
      {"decode copy put in place", {{Op::Rename, "*\\7extract\\NOTES.TXT"}, {Op::Rename, "*\\work\\~$NOTES.TXT"}},
       Fate::Archived, "Couldn't copy"},
      {"received copy removed from 7extract after a copy",
       {{Op::Rename, "*\\7extract\\NOTES.TXT"}, {Op::Delete, "*\\7extract\\NOTES.TXT"}}, Fate::Archived,
       "Couldn't delete - C:\\KESTRUM\\7extract\\NOTES.TXT: a copy stays there as well"},
      {"note create", {{Op::Open, kPlaced}}, Fate::Kept, "Couldn't create a note"},
      {"note write", {{Op::Write, kPlaced}}, Fate::Kept, "Couldn't write the note"},
      {"note on the disk", {{Op::Sync, kPlaced}}, Fate::Kept, "Couldn't write the note"},
      {"note put in place", {{Op::Place, "*\\N0CALL\\????????.txt"}}, Fate::Kept, "Couldn't write the note"},
      {"acknowledgement on the disk", {{Op::Sync, kPlaced, 2}}, Fate::Kept, "Couldn't write the 7+ACK"},
      {"acknowledgement put in place", {{Op::Place, "*\\mail\\send\\*"}}, Fate::Kept, "Couldn't write the 7+ACK"},
      {"acknowledgement copy of ack.txt", {{Op::Read, "*\\ack.txt"}}, Fate::Kept, "Couldn't write the 7+ACK"},
      {"7PLUS log", {{Op::Write, "*\\7pluslog.txt"}}, Fate::Kept, "Couldn't add to 7pluslog.txt"},
      {"archive folder create", {{Op::CreateFolder, "*archive*", 0}}, Fate::Kept, "the message stays where it is"},
      {"archive on the disk", {{Op::Sync, kPlaced, 3}}, Fate::Kept, "the message stays where it is"},
      {"archive put in place", {{Op::Place, "*\\archive\\7plus\\*"}}, Fate::Kept, "the message stays where it is"},
      {"message delete after archiving", {{Op::Delete, "*\\msg.txt"}}, Fate::Kept, "Couldn't delete"},
      {"run report write", {{Op::Write, "*Ostrel.rep", 0}}, Fate::Archived, ""},
      {"run report put in place", {{Op::Rename, "*Ostrel.rep", 0}}, Fate::Archived, ""},
      {"debug log write", {{Op::Write, "*Ostrel.log", 3}}, Fate::Archived, ""},
  };
  const std::vector<std::string> folders = {"mail/send", "mail/receive/N0CALL", "7extract", "7decode"};
  Clear(folders);
  RunWithFault({{Op::Delete, "*nothing-matches*"}}, part);
  const std::multiset<std::string> uninterrupted = Made();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    Clear(folders);
    RunWithFault(row.faults, part);
    ExpectNothingLost(row.step, row.fate, row.logSays);
    ExpectFinishedOnce(row.step, row.fate, uninterrupted);
  }
}

// A damaged last part: the operator's error note and the correction request.
TEST_F(NothingLostTest, RequestingACorrection) {
  const Row rows[] = {
      {"error note write", {{Op::Write, kPlaced}}, Fate::Kept, "Couldn't write the error note"},
      {"request create", {{Op::Open, kPlaced, 2}}, Fate::Kept, "Couldn't write the correction request"},
      {"request put in place", {{Op::Place, "*\\mail\\send\\*"}}, Fate::Kept, "Couldn't write the correction request"},
      {"request copy of the error report", {{Op::Read, "*\\7extract\\DATA.ERR"}}, Fate::Kept,
       "Couldn't write the correction request"},
      {"7PLUS log", {{Op::Write, "*\\7pluslog.txt"}}, Fate::Kept, "Couldn't add to 7pluslog.txt"},
  };
  const auto prepare = [&] {
    Clear({"mail/send", "mail/receive/N0CALL"});
    std::filesystem::remove_all(Native("7extract"));
    std::filesystem::create_directory(Native("7extract"));
    for (int p = 1; p <= 4; ++p) {
      const std::string name = "data.p0" + std::to_string(p);
      Write("7extract/" + name, ReadNative(kVectors + "decode-corrupt-line/input/" + name));
    }
  };
  const std::string last = ReadNative(kVectors + "decode-corrupt-line/input/data.p05");
  prepare();
  RunWithFault({{Op::Delete, "*nothing-matches*"}}, last);
  const std::multiset<std::string> uninterrupted = Made();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    prepare();
    RunWithFault(row.faults, last);
    ExpectNothingLost(row.step, row.fate, row.logSays);
    if (row.fate == Fate::Kept && Files("mail/send").empty()) {
      // Without a request the received part and its report stay for the next run.
      EXPECT_NE(Files("7extract"), std::vector<std::string>{}) << "the part and its report went";
      EXPECT_TRUE(Has("7extract/DATA.err")) << "the error report went";
    }
    ExpectFinishedOnce(row.step, row.fate, uninterrupted);
  }
}

// An error report answered with a correction file: a reply that can't be
// written keeps the message, and the operator's folder is left as it was.
TEST_F(NothingLostTest, AnsweringAnErrorReport) {
  const std::string original = Native("../FILES/UTILS/TOOL.ZIP");
  tree.MakeFolder("remote");
  const std::string remote = tree.Path("remote");
  std::filesystem::current_path(remote);  // an earlier test's folder may be gone
  ASSERT_EQ(std::system(("cd " + remote + " && " SEVENPLUS_PROGRAM " -y -Q -sb 1000 " + original + " >/dev/null").c_str()), 0);
  std::string part = ReadNative(remote + "/tool.p02");
  part.replace(part.find('\n', part.find('\n') + 1) + 11, 6, "XXXXXX");
  std::ofstream(remote + "/tool.p02", std::ios::binary) << part;
  ASSERT_NE(std::system(("cd " + remote + " && " SEVENPLUS_PROGRAM " -k -Q tool >/dev/null").c_str()), 0);
  const std::string report = ReadNative(remote + "/tool.err");

  const Row rows[] = {
      {"change into the file's folder", {{Op::ChangeFolder, "C:\\FILES\\UTILS"}}, Fate::Kept, "Couldn't change into"},
      {"reply create", {{Op::Open, kPlaced}}, Fate::Kept, "Couldn't create a reply"},
      {"reply write", {{Op::Write, kPlaced}}, Fate::Kept, "Couldn't write the reply with tool.cor"},
      {"reply put in place", {{Op::Place, "*\\mail\\send\\*"}}, Fate::Kept, "Couldn't write the reply with tool.cor"},
      {"correction file read", {{Op::Read, "*\\tool.cor"}}, Fate::Kept, "Couldn't write the reply with tool.cor"},
      // The first change of drive goes to the file's drive, the second back.
      {"change back to the drive", {{Op::ChangeFolder, "C:", 2}}, Fate::Archived, "Couldn't change back to drive C:"},
      {"change back to the folder", {{Op::ChangeFolder, "C:\\"}}, Fate::Archived, "Couldn't change back into C:\\"},
  };
  const std::vector<std::string> folders = {"mail/send", "7extract"};
  Clear(folders);
  RunWithFault({{Op::Delete, "*nothing-matches*"}}, report);
  const std::multiset<std::string> uninterrupted = Made();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    Clear(folders);
    RunWithFault(row.faults, report);
    ExpectNothingLost(row.step, row.fate, row.logSays);
    // A correction file not sent waits in the file's folder for the next run.
    if (row.fate == Fate::Archived) EXPECT_EQ(tree.List("FILES/UTILS"), std::vector<std::string>{"TOOL.ZIP"});
    ExpectFinishedOnce(row.step, row.fate, uninterrupted);
    EXPECT_EQ(tree.List("FILES/UTILS"), std::vector<std::string>{"TOOL.ZIP"});
  }
}

// With archiving off a handled message is deleted, but only once all was written.
TEST_F(NothingLostTest, DeletingAMessageWithArchivingOff) {
  std::string ini = Read("servers/receive/Ostrel.ini");
  ini.replace(ini.find("archive 7plus messages = 1"), 26, "archive 7plus messages = 0");
  Write("servers/receive/Ostrel.ini", ini);
  const std::string part = ReadNative(kVectors + "decode-text-single/input/notes.7pl");

  RunWithFault({{Op::Write, "*\\work\\~$NOTES.7PL"}}, part);
  ExpectNothingLost("extraction write", Fate::Kept, "nothing extracted");

  RunWithFault({{Op::Delete, "*\\msg.txt"}}, part);
  EXPECT_TRUE(Has("mail/receive/N0CALL/msg.txt"));
  EXPECT_TRUE(Has("7decode/NOTES.TXT"));

  std::filesystem::remove(Native("mail/receive/N0CALL/msg.txt"));
  RunWithFault({{Op::Delete, "*\\nothing-matches*"}}, part);
  EXPECT_FALSE(Has("mail/receive/N0CALL/msg.txt"));  // everything written: deleted
  EXPECT_FALSE(Has("archive/7plus") && !Files("archive/7plus").empty());
}

}  // namespace

namespace {

// An engine kept from writing by the disk ("Write error"): nothing was used
// up, so the message and the record stay, the debug log says why, and the
// next run, on a disk that works, decodes, notes, acknowledges and archives
// the file once.
TEST_F(NothingLostTest, AnEngineTheDiskFailedIsCalledAgain) {
  const std::string part = ReadNative(kVectors + "decode-text-single/input/notes.7pl");
  Clear({"mail/send", "mail/receive/N0CALL", "7extract", "7decode"});
  RunWithFault({{Op::Delete, "*nothing-matches*"}}, part);
  const std::multiset<std::string> uninterrupted = Made();

  Clear({"mail/send", "mail/receive/N0CALL", "7extract", "7decode"});
  ScriptedEngine full(platform);
  full.script = [](const std::string&) { return 1; };
  message = Crlf("P\nN0CALL\nN1ABC\nN9XYZ.#NE\nFile for you\nHere it comes:\n\n") + part + Crlf("\n73 de N1ABC\n");
  Write("mail/receive/N0CALL/msg.txt", message);
  RunOstrelDriver(platform, full, "C:\\KESTRUM\\mail\\receive\\N0CALL\\msg.txt KR0041");
  EXPECT_EQ(full.commandLines, std::vector<std::string>{"-k -Q NOTES"});
  EXPECT_TRUE(Read("mail/receive/N0CALL/msg.txt") == message);
  EXPECT_TRUE(Files("7decode").empty());
  const std::string log = Lf(Read("servers/receive/Ostrel.log"));
  EXPECT_NE(log.find("7plus returned Write error."), std::string::npos) << log;
  EXPECT_NE(log.find("Not everything made from the message was written: its record"), std::string::npos) << log;

  RunAgain({});
  EXPECT_EQ(Made(), uninterrupted);
}

}  // namespace
