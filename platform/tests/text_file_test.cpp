/*
 * Tests TextFile against files in a temporary directory reached as drive C. It checks that lines
 * come back with CR LF read as "\n" and in pieces of at most maxChars characters, with Tell() as a
 * disk offset after each piece. It also checks line ends that straddle the 4096-byte buffer,
 * seeking back, reading in blocks, writing "\n" as CR LF, and that a failed read, write or close
 * is reported through Failed() and Close().
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_platform.h"
#include "platform/fake/temp_tree.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  TempTree tree;
  // Declared after tree so that tree is constructed first and its Root() exists when platform is
  // made.
  FakePlatform platform{{{'C', tree.Root()}}};
};

// Each line as ReadLine hands it out, with Tell() right after it.
std::vector<std::pair<std::string, std::int64_t>> ReadPieces(TextFile& file,
                                                             std::size_t maxChars) {
  std::vector<std::pair<std::string, std::int64_t>> pieces;
  std::string line;
  while (file.ReadLine(line, maxChars)) pieces.emplace_back(line, file.Tell());
  return pieces;
}

TEST_F(TextFileTest, ReadsLinesAsTheHostDoes) {
  using Pieces = std::vector<std::pair<std::string, std::int64_t>>;
  const std::string x98(98, 'x'), x99(99, 'x');
  struct Case {
    const char* name;
    std::string disk;
    std::size_t maxChars;
    Pieces pieces;
  };
  // In "CR CR LF" the first CR is not followed by LF, so it stays, and the second CR with the LF
  // reads as "\n". In "99 characters" the line fills maxChars before its end: Tell() is 99, and
  // the CR LF comes next as "\n" at 101.
  const Case cases[] = {
      {"CR LF", "abc\r\ndef\r\n", 99, {{"abc\n", 5}, {"def\n", 10}}},
      {"lone LF", "a\nb\n", 99, {{"a\n", 2}, {"b\n", 4}}},
      {"lone CR stays", "a\rb\r\n", 99, {{"a\rb\n", 5}}},
      {"CR at the end", "a\r", 99, {{"a\r", 2}}},
      {"CR CR LF", "a\r\r\n", 99, {{"a\r\n", 4}}},
      {"empty lines", "\r\n\n\r\n", 99, {{"\n", 2}, {"\n", 3}, {"\n", 5}}},
      {"last line without end", "a\r\nlast", 99, {{"a\n", 3}, {"last", 7}}},
      {"empty file", "", 99, {}},
      {"98 characters and the end fit", x98 + "\r\n", 99, {{x98 + "\n", 100}}},
      {"99 characters: the end comes alone", x99 + "\r\n", 99, {{x99, 99}, {"\n", 101}}},
      {"100 characters", x99 + "y\r\nz", 99, {{x99, 99}, {"y\n", 102}, {"z", 103}}},
      {"lone CR after a full piece", x99 + "\ry", 99, {{x99, 99}, {"\ry", 101}}},
      {"long line without end", std::string(250, 'x'), 99,
       {{x99, 99}, {x99, 198}, {std::string(52, 'x'), 250}}},
      {"smaller pieces", "abcdefg\r\nh", 4, {{"abcd", 4}, {"efg\n", 9}, {"h", 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.WriteFile("case.txt", c.disk);
    TextFile file;
    ASSERT_TRUE(file.Open(platform, "C:\\CASE.TXT", FileMode::Read));
    EXPECT_EQ(ReadPieces(file, c.maxChars), c.pieces);
    // Checked after the last piece, once ReadLine has returned false.
    EXPECT_TRUE(file.AtEnd());
  }
}

// Line ends and lone CRs that straddle the 4096-byte read buffer.
TEST_F(TextFileTest, LineEndsAcrossTheReadBuffer) {
  // 4095 bytes put the CR last in the first 4096-byte buffer, so the byte after it comes from the
  // next refill.
  const std::string before(4095, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {before + "\r\nnext\r\n", before + "\nnext\n"},  // CR last in the buffer, LF first
      {before + "\ry\n", before + "\ry\n"},             // CR last, then no LF
      {before + "\r", before + "\r"},                   // CR last in the file
  };
  for (const auto& [disk, text] : cases) {
    tree.WriteFile("big.txt", disk);
    TextFile file;
    ASSERT_TRUE(file.Open(platform, "C:\\big.txt", FileMode::Read));
    std::string joined, line;
    while (file.ReadLine(line)) {
      // Each piece stays within the default 99 characters.
      EXPECT_LE(line.size(), 99u);
      joined += line;
    }
    EXPECT_EQ(joined, text);
    // After every line is read, the position is the full disk size, CRs included.
    EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(disk.size()));
  }
}

TEST_F(TextFileTest, SeekReturnsToAnEarlierLine) {
  tree.WriteFile("seek.txt", "one\r\ntwo\r\nthree\r\n");
  TextFile file;
  ASSERT_TRUE(file.Open(platform, "C:\\seek.txt", FileMode::Read));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  const auto second = file.Tell();
  // "one\r\n" is 5 bytes on disk, though the line read is 4 characters.
  EXPECT_EQ(second, 5);
  while (file.ReadLine(line)) {
  }
  // 5 + 5 + 7 bytes for the three CR LF lines.
  EXPECT_EQ(file.Size(), 17);
  ASSERT_TRUE(file.Seek(second));
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "two\n");
  EXPECT_EQ(file.Tell(), 10);
}

// Counts the reads that reach the file underneath.
class CountingFile : public File {
 public:
  CountingFile(std::unique_ptr<File> inner, int& reads) : inner_(std::move(inner)), reads_(reads) {}
  bool Read(void* buffer, std::size_t n, std::size_t& got) override {
    ++reads_;
    return inner_->Read(buffer, n, got);
  }
  bool Write(const void* buffer, std::size_t n) override { return inner_->Write(buffer, n); }
  bool Seek(std::int64_t position) override { return inner_->Seek(position); }
  std::int64_t Tell() override { return inner_->Tell(); }
  std::int64_t Size() override { return inner_->Size(); }
  bool Close() override { return inner_->Close(); }
  bool Sync() override { return inner_->Sync(); }

 private:
  std::unique_ptr<File> inner_;
  int& reads_;
};

class CountingPlatform : public FakePlatform {
 public:
  using FakePlatform::FakePlatform;
  std::unique_ptr<File> Open(const std::string& path, FileMode mode) override {
    auto file = FakePlatform::Open(path, mode);
    // A failed open stays a failure instead of wrapping nothing.
    if (!file) return nullptr;
    return std::make_unique<CountingFile>(std::move(file), reads);
  }
  int reads = 0;
};

TEST_F(TextFileTest, ReadsInBlocksNotBytes) {
  std::string disk;
  for (int i = 0; i < 10000; ++i) disk += "line " + std::to_string(i) + "\r\n";
  tree.WriteFile("many.txt", disk);
  CountingPlatform counting({{'C', tree.Root()}});
  TextFile file;
  ASSERT_TRUE(file.Open(counting, "C:\\many.txt", FileMode::Read));
  std::string line;
  int lines = 0;
  while (file.ReadLine(line)) ++lines;
  EXPECT_EQ(lines, 10000);
  // About one Read per 4096-byte buffer, plus the last partial one and the read that finds the
  // end.
  EXPECT_LE(counting.reads, static_cast<int>(disk.size() / 4096) + 2);
}

TEST_F(TextFileTest, WritesLineEndsAsCrLf) {
  {
    TextFile file;
    ASSERT_TRUE(file.Open(platform, "C:\\out.txt", FileMode::Write));
    // "one\ntwo\r\n" becomes "one\r\ntwo\r\r\n" (11 bytes), and with the 9 raw bytes Tell() is 20.
    ASSERT_TRUE(file.Write("one\ntwo\r\n"));  // an existing CR is kept: CR CR LF
    ASSERT_TRUE(file.WriteRaw("raw\nbytes", 9));
    EXPECT_EQ(file.Tell(), 20);
  }
  EXPECT_EQ(tree.ReadFile("out.txt"), "one\r\ntwo\r\r\nraw\nbytes");

  {
    TextFile file;
    ASSERT_TRUE(file.Open(platform, "C:\\OUT.TXT", FileMode::Append));
    ASSERT_TRUE(file.Write("\nend\n"));
  }
  EXPECT_EQ(tree.ReadFile("out.txt"), "one\r\ntwo\r\r\nraw\nbytes\r\nend\r\n");

  // Written through a read-write file and read back after a Seek.
  TextFile file;
  // ReadLine buffers the whole file, but Write seeks back to offset 5, where the line read
  // stopped, and overwrites "two".
  ASSERT_TRUE(file.Open(platform, "C:\\out.txt", FileMode::ReadWrite));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  ASSERT_TRUE(file.Write("TWO"));  // goes where reading stopped, not after the read-ahead
  ASSERT_TRUE(file.Seek(0));
  // The second piece reads "TWO", then a CR left alone, then CR LF as "\n".
  EXPECT_EQ(ReadPieces(file, 99).at(1).first, "TWO\r\n");
  EXPECT_EQ(tree.ReadFile("out.txt"), "one\r\nTWO\r\r\nraw\nbytes\r\nend\r\n");
}

// A failed Open leaves nothing open; ReadLine still empties the line, and AtEnd is true without a
// file.
TEST_F(TextFileTest, FailsWithoutAFile) {
  TextFile file;
  EXPECT_FALSE(file.Open(platform, "C:\\none.txt", FileMode::Read));
  EXPECT_FALSE(file.IsOpen());
  std::string line = "stale";
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(file.Write("x"));
  EXPECT_TRUE(file.AtEnd());
}

// A failure is remembered until the file is closed, so that a writer needs
// to look only at Close() to know whether the file is complete.
TEST_F(TextFileTest, AFailedWriteOrReadIsNeverTakenForSuccess) {
  // As the expectations below show, the second write to out.txt fails, as do the second read of
  // in.txt and the first close of closing.txt.
  FaultyPlatform faulty(platform);
  faulty.Add({FaultyPlatform::Op::Write, "*out.txt", 2});
  faulty.Add({FaultyPlatform::Op::Read, "*in.txt", 2});
  faulty.Add({FaultyPlatform::Op::Close, "*closing.txt", 1});

  TextFile out;
  ASSERT_TRUE(out.Open(faulty, "C:\\out.txt", FileMode::Write));
  EXPECT_TRUE(out.Write("one\n"));
  EXPECT_FALSE(out.Write("two\n"));
  EXPECT_TRUE(out.Failed());
  EXPECT_FALSE(out.Write("three\n"));  // nothing more after a failed write
  EXPECT_FALSE(out.Close());
  // The part of the failed write that reached the disk stays there; only Close() tells the writer
  // the file is incomplete.
  EXPECT_EQ(tree.ReadFile("out.txt"), "one\r\ntw");

  // 5001 bytes need two buffer fills, so the first line comes from the first read before the
  // second read fails.
  tree.WriteFile("in.txt", std::string(5000, 'x') + "\n");  // more than one read
  TextFile in;
  ASSERT_TRUE(in.Open(faulty, "C:\\in.txt", FileMode::Read));
  std::string line;
  EXPECT_TRUE(in.ReadLine(line));
  while (in.ReadLine(line)) {
  }
  EXPECT_TRUE(in.Failed());  // the read error ended the lines, not the end of the file
  EXPECT_FALSE(in.Close());

  TextFile closing;
  ASSERT_TRUE(closing.Open(faulty, "C:\\closing.txt", FileMode::Write));
  EXPECT_TRUE(closing.Write("all\n"));
  EXPECT_FALSE(closing.Close());
  // Each configured fault struck exactly once, recorded with its operation and host path.
  EXPECT_EQ(faulty.struck, (std::vector<std::string>{"write C:\\out.txt", "read C:\\in.txt",
                                                       "close C:\\closing.txt"}));
}

}  // namespace
