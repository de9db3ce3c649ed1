// What a newly carried file may not replace in 7extract, through both
// servers with the real engine: a waiting part of another file of the same
// name, and a decoded file left there for the operator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/extract_folder.h"
#include "common/text_util.h"
#include "tests/station_fixture.h"

namespace {

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";

enum class Server { Ostrel, Tamsel };

class ExtractFolderTest : public StationTest, public ::testing::WithParamInterface<Server> {
 protected:
  ExtractFolderTest() {
    engineInUse = &realEngine;
    tree.MakeFolder("KESTRUM/mail/bulls");
    EnableDebug();
    Write("servers/bulls/Tamsel.ini", "debug = 1\r\nkeep = 0\r\noverwrite = 0\r\n");
    std::string ini = Read("servers/receive/Ostrel.ini");
    ini.replace(ini.find("overwrite decoded = 1"), 21, "overwrite decoded = 0");
    ini.replace(ini.find("archive 7plus messages = 1"), 26, "archive 7plus messages = 0");
    Write("servers/receive/Ostrel.ini", ini);
  }

  // Hands `payload` from `sender` at N9XYZ to the server of the row, as a
  // personal message or a bulletin; true when the message or bulletin was
  // handled (it is gone).
  bool Deliver(const std::string& sender, const std::string& payload) {
    for (const std::string& name : Files(Inbox())) std::filesystem::remove(Native(Inbox() + "/" + name));
    if (GetParam() == Server::Ostrel) {
      RunOstrel(Receive("m.txt", "P\nN0CALL\n" + sender + "\nN9XYZ\nFile\n" + payload) + " KR0041");
      return !Has("mail/receive/N0CALL/m.txt");
    }
    Write("mail/bulls/b.txt", Crlf("B  12345 ALL " + sender + "@N9XYZ\nTo: ALL\nFrom: " + sender +
                                   "\nDate: 1\nSubject: File\n" + payload));
    RunTamsel("C:\\KESTRUM\\mail\\bulls\\b.txt KR0041");
    return !Has("mail/bulls/b.txt");
  }
  std::string Inbox() const { return GetParam() == Server::Ostrel ? "mail/receive/N0CALL" : "mail/bulls"; }
  // The operator's notes, less the message itself.
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (const std::string& name : Files("mail/receive/N0CALL"))
      if (name != "m.txt") notes.push_back(Lf(Read("mail/receive/N0CALL/" + name)));
    return notes;
  }
  void ClearNotes() {
    for (const std::string& name : Files("mail/receive/N0CALL"))
      std::filesystem::remove(Native("mail/receive/N0CALL/" + name));
  }
  std::string DebugLog() {
    return Lf(Read(GetParam() == Server::Ostrel ? "servers/receive/Ostrel.log" : "servers/bulls/Tamsel.log"));
  }
  // The decoded file in 7decode, whatever letter case the server gave it.
  std::string Decoded(const std::string& name) {
    for (const std::string& file : Files("7decode"))
      if (EqualsIgnoringCase(file, name)) return Read("7decode/" + file);
    return "<not decoded>";
  }

  // File A: the vectors' DATA.BIN in five parts. File B: another DATA.BIN of
  // the same size, made here at another time.
  std::string PartA(int part) { return ReadNative(kVectors + "decode-multi/input/data.p0" + std::to_string(part)); }
  std::string PartB(int part) {
    if (!Has("../other/parts/data.p05")) {
      std::string bytes = ReadNative(kVectors + "decode-multi/output/data.bin");
      for (char& c : bytes) c = static_cast<char>(c ^ 0x5A);
      tree.WriteFile("other/data.bin", bytes);
      std::filesystem::last_write_time(tree.Path("other/data.bin"),
                                       std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
      tree.MakeFolder("other/parts");
      const std::string before = platform.CurrentFolder();
      EXPECT_TRUE(platform.SetCurrentFolder("C:\\other"));
      EXPECT_EQ(realEngine.Do7plus("-y -Q -sb 5000 data.bin parts/"), 0);
      EXPECT_TRUE(platform.SetCurrentFolder(before));
    }
    return tree.ReadFile("other/parts/data.p0" + std::to_string(part));
  }
};

// A part of another file never replaces or joins what waits under its name;
// the operator is told who sent which, the message stays where it is, and
// the waiting file still completes. A part of the same file sent again
// takes the place of its copy.
TEST_P(ExtractFolderTest, APartOfAnotherFileLeavesTheWaitingPartsAlone) {
  ASSERT_TRUE(Deliver("N1AAA", PartA(1)));
  ASSERT_TRUE(Deliver("N1AAA", PartA(2)));
  const std::string waiting = Read("7extract/DATA.P01");
  ClearNotes();

  for (int part : {1, 3}) {  // the same name as a waiting part, and a part not there yet
    SCOPED_TRACE(part);
    EXPECT_FALSE(Deliver("N2BBB", PartB(part)));
    EXPECT_TRUE(Read("7extract/DATA.P01") == waiting);
    EXPECT_FALSE(Has("7extract/DATA.P03"));
    const std::vector<std::string> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("DATA.P0" + std::to_string(part) + " from N2BBB@N9XYZ belongs to another file than "
                            "DATA.P01 from N1AAA"),
              std::string::npos)
        << notes[0];
    EXPECT_NE(DebugLog().find("belongs to another file than the waiting"), std::string::npos);
    ClearNotes();
  }

  EXPECT_TRUE(Deliver("N1AAA", PartA(1)));  // sent again: replaces its copy
  EXPECT_TRUE(Deliver("N1AAA", PartA(3)));
  EXPECT_TRUE(Deliver("N1AAA", PartA(4)));
  EXPECT_TRUE(Deliver("N1AAA", PartA(5)));
  EXPECT_TRUE(Decoded("data.bin") == ReadNative(kVectors + "decode-multi/output/data.bin"));
  for (const std::string& note : Notes()) EXPECT_EQ(note.find("another file"), std::string::npos) << note;
}

// A decoded file kept in 7extract (7decode had one of its name) is never
// replaced by a carried text of its name; a text an earlier message carried
// is.
TEST_P(ExtractFolderTest, ACarriedTextNeverReplacesADecodedFile) {
  Write("7decode/NOTES.TXT", "the operator's older notes");
  Write("7decode/notes.txt", "the operator's older notes");  // Tamsel keeps the sender's letter case
  ASSERT_TRUE(Deliver("N1AAA", ReadNative(kVectors + "decode-text-single/input/notes.7pl")));
  const std::string decoded = ReadNative(kVectors + "decode-text-single/output/notes.txt");
  std::string kept;
  for (const std::string& name : Files("7extract"))
    if (EqualsIgnoringCase(name, "notes.txt")) kept = Read("7extract/" + name);
  ASSERT_TRUE(kept == decoded) << "the decode is not kept in 7extract";

  const std::string text = " go_text. notes.txt\nsome other notes\n stop_text.\n";
  EXPECT_FALSE(Deliver("N2BBB", text));
  for (const std::string& name : Files("7extract")) {
    if (EqualsIgnoringCase(name, "notes.txt")) {
      EXPECT_TRUE(Read("7extract/" + name) == decoded);
    }
  }
  EXPECT_NE(DebugLog().find("7extract holds a file named notes.txt"), std::string::npos) << DebugLog();

  // What an earlier message carried is replaced as before.
  for (const std::string& name : Files("7extract")) std::filesystem::remove(Native("7extract/" + name));
  EXPECT_TRUE(Deliver("N2BBB", text)) << DebugLog();
  EXPECT_TRUE(Deliver("N2BBB", " go_text. notes.txt\nnewer notes\n stop_text.\n"));
  EXPECT_NE(Read("7extract/notes.txt").find("newer notes"), std::string::npos);
}

std::string ServerName(const ::testing::TestParamInfo<Server>& row) {
  return row.param == Server::Ostrel ? "Ostrel" : "Tamsel";
}

INSTANTIATE_TEST_SUITE_P(BothServers, ExtractFolderTest, ::testing::Values(Server::Ostrel, Server::Tamsel),
                         ServerName);

// Parts tell their file by the header's name and size and the stop line's
// timestamp; a part without a timestamp matches on name and size.
TEST(PartIdentity, NameSizeAndTimestamp) {
  const std::string header = " go_7+. 001 of 005 DATA.BIN     0020000 1100 044 (7PLUS v2.2) ";
  const auto a = PartIdentityOf(header, " stop_7+. (DATA.P01/05) [58A63905]");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name83, "DATA.BIN");
  EXPECT_EQ(a->size, 20000);
  EXPECT_EQ(a->timestamp, 0x58A63905u);
  struct Case {
    std::string header, stop;
    bool same;
  } cases[] = {
      {LowerAscii(header), " stop_7+. (data.p03/05) [58a63905]", true},
      {header, " stop_7+. (DATA.P03/05) [0]", true},
      {header, "", true},
      {header, " stop_7+. (DATA.P03/05) [58A63906]", false},
      {" go_7+. 001 of 005 DATA.BIN     0020001 1100 044 (7PLUS v2.2) ", "", false},
      {" go_7+. 001 of 005 DATA.BIX     0020000 1100 044 (7PLUS v2.2) ", "", false},
  };
  for (const Case& c : cases) {
    const auto b = PartIdentityOf(c.header, c.stop);
    ASSERT_TRUE(b) << c.header;
    EXPECT_EQ(SameOriginalFile(*a, *b), c.same) << c.header << c.stop;
  }
  EXPECT_FALSE(PartIdentityOf(" go_7+. 001 of 005 DATA.BIN", ""));
  EXPECT_FALSE(PartIdentityOf(" go_7+. 001 of 005 DATA.BIN 12x4", ""));
  EXPECT_FALSE(PartIdentityOf("no header here", ""));
}

}  // namespace
