// Reading and writing the text files of 7PLUS: a line reader that hands
// lines over in pieces of bounded length, and a writer that ends lines
// with the chosen line end and counts the bytes written.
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
  bool Next(std::string& chunk);
  // Rewinds to the start of the file.
  void Restart();

 private:
  int Peek();
  bool Fill();

  std::FILE* f_;
  std::size_t max_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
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

// Writes lines and remembers whether every write succeeded.
class TextWriter {
 public:
  TextWriter(std::FILE* f, std::string lineEnd) : f_(f), eol_(std::move(lineEnd)) {}
  void Line(std::string_view s);
  void Raw(std::string_view s);
  bool Ok() const { return ok_; }
  std::uint64_t Count() const { return count_; }
  void ResetCount() { count_ = 0; }

 private:
  std::FILE* f_;
  std::string eol_;
  bool ok_ = true;
  std::uint64_t count_ = 0;
};

}  // namespace sevenplus
