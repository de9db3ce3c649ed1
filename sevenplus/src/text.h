// Reading and writing the text files of 7PLUS: a line reader that hands
// lines over in pieces of bounded length, a writer that ends lines with
// the chosen line end and counts the bytes written, the words and numbers
// of a line, and the text CRC of error reports and correction files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sevenplus {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Hands over a file as pieces of at most `maxChunk` bytes. LF, CR and
// CR LF all end a line and are stored as one '\n' at the end of the
// piece. A last line without a line end gets one.
class LineReader {
 public:
  explicit LineReader(std::FILE* f, std::size_t maxChunk = 80);
  [[nodiscard]] bool Next(std::string& chunk);
  // Reads on to the next piece that starts with `prefix`; false at the end
  // of the file.
  [[nodiscard]] bool NextStartingWith(std::string& chunk, std::string_view prefix);
  // Rewinds to the start of the file. A file that fitted in the buffer
  // whole is read again from the buffer.
  void Restart();

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  [[nodiscard]] int Peek();
  [[nodiscard]] bool Fill();

  std::FILE* f_;
  std::size_t max_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool fromStart_;        // the reader began at the start of the file
  int fills_ = 0;         // reads into the buffer since then
  bool atEnd_ = false;    // the last read reached the end of the file
};

// The chunk without its trailing '\n'.
inline std::string_view Content(const std::string& chunk) {
  std::string_view v(chunk);
  if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
  return v;
}

inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The value of a hexadecimal digit in either case, or -1.
int DigitValue(char c);

// Parses a whole word of digits in `base` (10 or 16); no sign, no blanks.
[[nodiscard]] bool ParseNumber(std::string_view word, int base, long& out, std::size_t maxDigits = 9);

// The value of a word "[XXXXXXXX]" (one to eight hexadecimal digits in
// brackets), the timestamp that ends an error report's list of lines and a
// correction file's head line; 0 when the word is not one.
[[nodiscard]] std::uint32_t BracketedHex(std::string_view word);

// The words of a line: runs of characters between blanks.
std::vector<std::string_view> Words(std::string_view s);

// Writes lines and remembers whether every write succeeded.
class TextWriter {
 public:
  TextWriter(std::FILE* f, std::string lineEnd) : f_(f), eol_(std::move(lineEnd)) {}
  // One write per line: the text and the line end together.
  void Line(std::string_view s);
  void Raw(std::string_view s);
  [[nodiscard]] bool Ok() const { return ok_; }
  std::uint64_t Count() const { return count_; }
  void ResetCount() { count_ = 0; }

 private:
  std::FILE* f_;
  std::string eol_;
  bool ok_ = true;
  std::uint64_t count_ = 0;
};

// Writes an error report or a correction file: the lines given to Covered
// count for the text CRC, End writes the CRC line and the stop line.
class CrcTextWriter : public TextWriter {
 public:
  using TextWriter::TextWriter;
  void Covered(std::string_view line);
  void End();

 private:
  std::uint16_t crc_ = 0;
};

// Flushes and closes a file written to; true only if every write, the
// flush and the close went through.
[[nodiscard]] bool CloseWritten(FilePtr& f, bool written);
// As CloseWritten, and what was written is on the disk itself before the
// file is closed (see os::Sync).
[[nodiscard]] bool CloseSynced(FilePtr& f, bool written);

enum class TextCheck { Ok, NoStart, NoCrc, Bad };

// Checks the text CRC of an error report or a correction file: the lines
// from the one starting with `start` to the one starting with `end`, then
// a "CRC XXXX" line.
[[nodiscard]] TextCheck CheckTextCrc(std::FILE* f, std::string_view start, std::string_view end);

}  // namespace sevenplus
