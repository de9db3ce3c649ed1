// "/REQFIL" requests through the driver, with the real engine: parsing,
// look-up, text or binary, the size limit, the request acknowledgement and
// the request log.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text_util.h"
#include "ostrel/run/program_entry.h"
#include "platform/fake/faulty_platform.h"
#include "tests/station_fixture.h"

namespace {

// Fixture that runs whole request messages through the driver with the real engine; each helper
// reads back what the last run left in mail/send and request.log.
class FileRequestsTest : public StationTest {
 protected:
  FileRequestsTest() {
    engineInUse = &realEngine;
    // A limit of 200000 keeps every sample file under it, so only tests that call SetSizes again
    // meet the "Too BIG" case.
    SetSizes(1000, 200000);
  }
  // The sample's part size and size limit replaced.
  void SetSizes(int partSize, int maxBinary) {
    std::string ini = Read("servers/receive/Ostrel.ini");
    const std::size_t part = ini.find("7plus part size = ");
    // The key must be in the sample ini; the text from the key up to its line's CR is replaced, so
    // the CR LF line ending stays.
    ini.replace(part, ini.find('\r', part) - part, Format("7plus part size = %d", partSize));
    const std::size_t max = ini.find("max binary size = ");
    ini.replace(max, ini.find('\r', max) - max, Format("max binary size = %d", maxBinary));
    Write("servers/receive/Ostrel.ini", ini);
  }
  // Runs a message of request lines from N1ABC at `bbs`.
  void Request(const std::string& lines, const std::string& bbs = "N9XYZ.#NE") {
    // Empties the send folder, N0CALL's received mail and the log first, so Subjects and Logged
    // see only this call's run.
    for (const char* folder : {"mail/send", "mail/receive/N0CALL"})
      for (const std::string& name : Files(folder)) std::filesystem::remove(Native(std::string(folder) + "/" + name));
    std::filesystem::remove(Native("request.log"));
    // The received message has type P, N0CALL, N1ABC and `bbs` as its address lines, the subject
    // Files, then the request lines; KR0041 follows the message on the command line.
    RunOstrel(Receive("m.txt", "P\nN0CALL\nN1ABC\n" + bbs + "\nFiles\n" + lines) + " KR0041");
  }
  // The subjects of the messages sent, sorted.
  std::vector<std::string> Subjects() {
    std::vector<std::string> subjects;
    for (const std::string& name : Files("mail/send")) {
      const std::string text = Lf(Read("mail/send/" + name));
      std::size_t line = 0;
      // Skips the type, the addressee and the BBS lines, so the subject is the fourth line, e.g.
      // "P\nN1ABC\nN9XYZ.#NE\nREADME.TXT\n" gives README.TXT.
      for (int i = 0; i < 3; ++i) line = text.find('\n', line) + 1;
      subjects.push_back(text.substr(line, text.find('\n', line) - line));
    }
    // Sorted, so the comparisons don't depend on the order of the file names.
    std::sort(subjects.begin(), subjects.end());
    return subjects;
  }
  // What request.log says of the run's requests: "NAME : outcome".
  std::vector<std::string> Logged() {
    std::vector<std::string> lines;
    const std::string log = Lf(Read("request.log"));
    for (std::size_t start = 0; start < log.size();) {
      const std::size_t end = log.find('\n', start);
      const std::string line = log.substr(start, end - start);
      // Keeps what follows the first " for " on each line, which is the entry as the cases spell
      // it.
      lines.push_back(line.substr(line.find(" for ") + 5));
      start = end + 1;
    }
    return lines;
  }
};

TEST_F(FileRequestsTest, RequestsAreParsedAndAnswered) {
  const std::string notUnderstood = "Requested file not found";
  const std::string noPart = "Your file request can't be served";  // problem reply 3
  // One request line, its expected log entry, and the subjects of the replies. "P003" and "PT03"
  // both give part 3. "P0", "PX", "PLEASE" and "P99" name no part, so they get the "can't be
  // served" reply. A path is cut to its last name, but "../" stays and is not found.
  struct Case {
    std::string line;
    std::string logged;
    std::vector<std::string> subjects;
  } cases[] = {
      {"/REQFIL readme.txt", "README.TXT : Successfull", {"README.TXT"}},
      {"/REQFIL C:\\FILES\\TEXTS\\README.TXT", "README.TXT : Successfull", {"README.TXT"}},
      {"/REQFIL readme.txt p3", "README.TXT P3 : Successfull", {"README.TXT"}},  // a text goes whole
      {"/REQFIL tool.zip p2", "TOOL.ZIP P2 : Successfull", {"7+ : TOOL.ZIP P2"}},
      {"/REQFIL TOOL.ZIP P003", "TOOL.ZIP P003 : Successfull", {"7+ : TOOL.ZIP P3"}},
      {"/REQFIL TOOL.ZIP PT03", "TOOL.ZIP PT03 : Successfull", {"7+ : TOOL.ZIP P3"}},
      {"/REQFIL TOOL.ZIP P0", "TOOL.ZIP P0 : File Not Found!", {noPart}},
      {"/REQFIL TOOL.ZIP PX", "TOOL.ZIP PX : File Not Found!", {noPart}},
      {"/REQFIL TOOL.ZIP PLEASE", "TOOL.ZIP PLEASE : File Not Found!", {noPart}},
      {"/REQFIL TOOL.ZIP P99", "TOOL.ZIP P99 : File Not Found!", {noPart}},  // no such part
      {"/REQFIL nofile.zip", "NOFILE.ZIP : File Not Found!", {notUnderstood}},
      {"/REQFIL ../FILES/UTILS/TOOL.ZIP", "../FILES/UTILS/TOOL.ZIP : File Not Found!", {notUnderstood}},
      {"/REQFIL CON", "CON : File Not Found!", {notUnderstood}},
      {"/REQFIL news.htm p1", "NEWS.HTM P1 : Successfull", {"7+ : NEWS.HTM P1"}},  // htm*: binary
  };
  for (const Case& c : cases) {
    Request(c.line + "\n");
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged}) << c.line;
    std::vector<std::string> subjects = Subjects();
    for (std::string& subject : subjects)
      for (const std::string& prefix : {notUnderstood, noPart})
        if (subject.rfind(prefix, 0) == 0) subject = prefix;
    EXPECT_EQ(subjects, c.subjects) << c.line;
  }
  // The not-understood reply quotes the request upper-cased.
  Request("/REQFIL nofile.zip\n");
  EXPECT_NE(Lf(Read("mail/send/" + Files("mail/send")[0])).find("Request not understood:-'/REQFIL NOFILE.ZIP'"),
            std::string::npos);
}

TEST_F(FileRequestsTest, TextOrBinaryByTheFirstBlockThatIsNoLineFeed) {
  struct Case {
    std::string content;
    bool binary;
  } cases[] = {
      {"plain text\r\nwith \t tabs, \x1b escapes and \x7f\x1a\r\n", false},
      {std::string("a NUL \0 here", 12), true},
      {"a bell \x07 here", true},
      {"an accent \xc8 here", true},
      {"", false},
      {std::string(99, '\n') + "text after a block of line feeds", false},
      {std::string(99, '\n') + "\x01 binary after it", true},
      {"text in the first block" + std::string(100, 'x') + "\x01 binary only later", false},
  };
  // The catalogue lists only PROBE.DAT, so each case's content is reached through the normal
  // look-up.
  Write("servers/receive/dirc.txt", Crlf("&C:\\KESTRUM\\probe\nPROBE.DAT  a file\n"));
  for (const Case& c : cases) {
    tree.WriteFile("KESTRUM/probe/PROBE.DAT", c.content);
    Request("/REQFIL PROBE.DAT P1\n");
    ASSERT_EQ(Subjects().size(), 1u);
    // A binary file goes as a 7plus part with a "7+ :" subject; a text goes whole under its own
    // name.
    EXPECT_EQ(Subjects()[0] == "7+ : PROBE.DAT P1", c.binary) << Subjects()[0];
  }
}

TEST_F(FileRequestsTest, SizeLimitAndHomeBbs) {
  SetSizes(1000, 3000);  // TOOL.ZIP has 3262 bytes, in five parts of 744
  Request("/REQFIL TOOL.ZIP\n");
  EXPECT_EQ(Logged(), std::vector<std::string>{"TOOL.ZIP : Too BIG"});
  std::vector<std::string> sent = Files("mail/send");
  ASSERT_EQ(sent.size(), 1u);
  // The requester gets the refusal naming the file, and the operator gets a problem note. That
  // note is the only file in N0CALL's folder other than the request m.txt.
  EXPECT_NE(Lf(Read("mail/send/" + sent[0])).find("You requested TOOL.ZIP\n"), std::string::npos);
  std::vector<std::string> notes;
  for (const std::string& name : Files("mail/receive/N0CALL"))
    if (name != "m.txt") notes.push_back(Lf(Read("mail/receive/N0CALL/" + name)));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("\nSYSTEM\n\nOstrel Problem report\nN1ABC requested TOOL.ZIP\n"), std::string::npos);
  EXPECT_EQ(RunReport(), "1 1");

  Request("/REQFIL TOOL.ZIP P2\n");  // one part is never too big
  EXPECT_EQ(Subjects(), std::vector<std::string>{"7+ : TOOL.ZIP P2"});

  Request("/REQFIL TOOL.ZIP\n", "N0BBS.#NE");  // a home BBS gets any size
  EXPECT_EQ(Logged(), std::vector<std::string>{"TOOL.ZIP : Successfull"});
  EXPECT_EQ(Subjects().size(), 6u);  // five parts and the acknowledgement
}

// A text that can't be opened, or whose message can't be written whole, is
// no success in request.log.
TEST_F(FileRequestsTest, TextThatWasNotSentIsLoggedSo) {
  using Op = FaultyPlatform::Op;
  // Each row pairs a fault with the log entry it must cause. The third open of README.TXT is the
  // one made to send it. The first placement in mail/send is the reply itself.
  const std::pair<FaultyPlatform::Fault, const char*> rows[] = {
      // The look-up and the test for text open it first.
      {{Op::Open, "*\\README.TXT", 3}, "README.TXT : File Not Found!"},
      {{Op::Place, "*\\mail\\send\\*", 1}, "README.TXT : Not Sent!"},  // written whole, not put in place
  };
  for (const auto& [fault, logged] : rows) {
    // A run with no request lines only clears the folders; its own log is removed again below.
    Request("");
    // The wrapper holds the fault, so it strikes only in the run given `faulty`.
    FaultyPlatform faulty(platform);
    faulty.Add(fault);
    std::filesystem::remove(Native("request.log"));
    RunOstrelDriver(faulty, realEngine, Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ\nFiles\n/REQFIL README.TXT\n") +
                                            " KR0041");
    // A non-empty struck list proves that the fault fired, so the logged outcome comes from it.
    EXPECT_FALSE(faulty.struck.empty()) << logged;
    EXPECT_EQ(Logged(), std::vector<std::string>{logged});
    EXPECT_TRUE(Subjects().empty()) << logged;
  }
}

TEST_F(FileRequestsTest, OneAcknowledgementPerRunAfterTheFirstWholeFile) {
  Request("/REQFIL TOOL.ZIP\n/REQFIL NEWS.HTM\n");
  const std::vector<std::string> subjects = Subjects();
  EXPECT_EQ(std::count(subjects.begin(), subjects.end(), "Ack for /reqfil"), 1);
  // TOOL.ZIP at a part size of 1000 gives five 7plus parts.
  EXPECT_EQ(std::count_if(subjects.begin(), subjects.end(),
                          [](const std::string& s) { return s.rfind("7+ : tool.p0", 0) == 0; }),
            5);
  std::string ack;
  for (const std::string& name : Files("mail/send")) {
    const std::string text = Lf(Read("mail/send/" + name));
    if (text.find("Ack for /reqfil") != std::string::npos) ack = text;
  }
  // One record header: the fixed subject and the id, then the section's lines.
  EXPECT_EQ(ack.find("\nP\n"), std::string::npos);
  // The acknowledgement goes back to the requester at their BBS, with its id taken from the KR
  // series.
  EXPECT_EQ(ack.rfind("P\nN1ABC\nN9XYZ.#NE\nAck for /reqfil\nKR00", 0), 0u) << ack;

  // A part request and a text request bring no acknowledgement.
  Request("/REQFIL TOOL.ZIP P1\n/REQFIL README.TXT\n");
  for (const std::string& subject : Subjects()) EXPECT_NE(subject, "Ack for /reqfil");
}

}  // namespace
