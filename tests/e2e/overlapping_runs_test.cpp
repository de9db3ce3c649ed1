// Two runs of the built program at once, on one station and with one
// pinned clock, as when the host hands over two messages in the same
// second. Each pair runs several times; every message must end up handled
// (archived) with its own answers: no loss, no mix-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/program_runner.h"
#include "tests/station_fixture.h"

namespace {

const std::string kVectors = KESTRUM_SOURCE_DIR "/sevenplus/tests/vectors/";
constexpr int kRounds = 8;

// One message of a pair and what must come of it.
struct Sent {
  std::string sender;
  std::string body;        // after the header
  std::string reply;       // the subject of the one reply it must get ("" for none)
  std::string decoded;     // the file it carries, as filed in 7decode ("" for none)
  std::string original;    // that file's bytes
};

class OverlappingRunsTest : public StationTest {
 protected:
  OverlappingRunsTest() { std::filesystem::copy_file(ARVET_PROGRAM, Native("arvet.exe")); }

  void Clear() {
    for (const char* folder : {"mail/send", "mail/receive/N0CALL", "7extract", "7decode"})
      for (const std::string& name : Files(folder)) std::filesystem::remove(Native(std::string(folder) + "/" + name));
    std::filesystem::remove_all(Native("archive"));
    std::filesystem::remove_all(Native("servers/work"));  // each round is new mail, not the last round's again
  }

  // Runs both at once; returns the losses and mix-ups found.
  int RunPair(const Sent& a, const Sent& b) {
    const Sent* both[] = {&a, &b};
    std::string messages[2];
    int pids[2];
    for (int i = 0; i < 2; ++i) {
      messages[i] = Crlf("P\nN0CALL\n" + both[i]->sender + "\nN9XYZ.#NE\nFor you\n") + both[i]->body;
      Write("mail/receive/N0CALL/m" + std::to_string(i) + ".txt", messages[i]);
    }
    for (int i = 0; i < 2; ++i)
      pids[i] = StartProgram(OSTREL_PROGRAM,
                             {"C:\\KESTRUM\\mail\\receive\\N0CALL\\m" + std::to_string(i) + ".txt",
                              i == 0 ? "KR0041" : "KR0051"},
                             tree.Root(), tree.Root(), "1998-03-05 14:07:00");
    for (int pid : pids) EXPECT_EQ(WaitForProgram(pid, tree.Root()).exitCode, 0);

    int problems = 0;
    auto problem = [&](const std::string& what) {
      ADD_FAILURE() << what;
      ++problems;
    };
    // Every message handled and archived whole, under some name.
    std::vector<std::string> archived;
    if (Has("archive/7plus"))
      for (const std::string& name : Files("archive/7plus")) archived.push_back(Read("archive/7plus/" + name));
    for (int i = 0; i < 2; ++i) {
      const std::string path = "mail/receive/N0CALL/m" + std::to_string(i) + ".txt";
      if (both[i]->decoded.empty()) {  // nothing to file: it stays for the operator
        if (!Has(path) || Read(path) != messages[i]) problem("message " + std::to_string(i) + " lost");
      } else if (Has(path) || std::find(archived.begin(), archived.end(), messages[i]) == archived.end()) {
        problem("message " + std::to_string(i) + " not archived whole");
      }
    }
    // Each sender gets exactly its own replies; each decoded file is its own.
    std::vector<std::string> replies;
    for (const std::string& name : Files("mail/send")) replies.push_back(Lf(Read("mail/send/" + name)));
    std::size_t expectedReplies = 0;
    for (const Sent* s : both) {
      if (s->reply.empty()) continue;
      ++expectedReplies;
      const std::string head = "P\n" + s->sender + "\nN9XYZ.#NE\n" + s->reply + "\n";
      int found = 0;
      for (const std::string& r : replies) found += r.rfind(head, 0) == 0;
      if (found != 1) problem(s->sender + " got " + std::to_string(found) + " replies '" + s->reply + "'");
    }
    if (replies.size() != expectedReplies) problem(std::to_string(replies.size()) + " replies written");
    for (const Sent* s : both) {
      if (s->decoded.empty()) continue;
      if (!Has("7decode/" + s->decoded) || Read("7decode/" + s->decoded) != s->original)
        problem(s->decoded + " not filed whole");
      int notes = 0;
      for (const std::string& name : Files("mail/receive/N0CALL"))
        if (name[0] != 'm') notes += Read("mail/receive/N0CALL/" + name).find(s->decoded + " has been successfully decoded.") !=
                 std::string::npos;
      if (notes != 1) problem(std::to_string(notes) + " notes for " + s->decoded);
    }
    return problems;
  }
};

TEST_F(OverlappingRunsTest, PairsLoseAndMixUpNothing) {
  const Sent notes{"N1AAA", ReadNative(kVectors + "decode-text-single/input/notes.7pl"), "7+ACK: NOTES.TXT",
                   "NOTES.TXT", ReadNative(kVectors + "decode-text-single/output/notes.txt")};
  const Sent small{"N2BBB", ReadNative(kVectors + "decode-binary-single/input/small.7pl"), "7+ACK: SMALL.BIN",
                   "SMALL.BIN", ReadNative(kVectors + "decode-binary-single/output/small.bin")};
  const Sent report{"N3CCC", ReadNative(kVectors + "decode-in-mail/input/report.7pl"), "7+ACK: REPORT.TXT",
                    "REPORT.TXT", ReadNative(kVectors + "decode-in-mail/output/report.txt")};
  const Sent ackA{"N4DDD", Crlf("/ack\n"), "Ack: For you", "", ""};
  const Sent ackB{"N5EEE", Crlf("/ack\n"), "Ack: For you", "", ""};
  struct Pair {
    const char* what;
    const Sent& a;
    const Sent& b;
  } pairs[] = {
      {"two files", notes, small},
      {"two other files", small, report},
      {"a file and an acknowledgement", notes, ackA},
      {"two acknowledgements in one second", ackA, ackB},
  };
  int problems = 0;
  for (const Pair& pair : pairs) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(pair.what) + ", round " + std::to_string(round));
      Clear();
      problems += RunPair(pair.a, pair.b);
    }
  }
  EXPECT_EQ(problems, 0) << "messages lost or mixed up";
}

}  // namespace
