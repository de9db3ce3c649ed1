#include "text.h"

#include <algorithm>

namespace sevenplus {

LineReader::LineReader(std::FILE* f, std::size_t maxChunk) : f_(f), max_(maxChunk), buf_(1 << 16) {}

bool LineReader::Fill() {
  if (pos_ < len_) return true;
  len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
  pos_ = 0;
  return len_ > 0;
}

int LineReader::Peek() {
  if (!Fill()) return EOF;
  return static_cast<unsigned char>(buf_[pos_]);
}

void LineReader::Restart() {
  std::fseek(f_, 0, SEEK_SET);
  pos_ = len_ = 0;
}

bool LineReader::Next(std::string& chunk) {
  chunk.clear();
  while (chunk.size() < max_) {
    if (!Fill()) {
      if (chunk.empty()) return false;
      chunk.push_back('\n');
      return true;
    }
    // Take the run of bytes up to a line end in one piece.
    const char* begin = buf_.data() + pos_;
    std::size_t avail = std::min(len_ - pos_, max_ - chunk.size());
    std::size_t n = 0;
    while (n < avail && begin[n] != '\n' && begin[n] != '\r') ++n;
    chunk.append(begin, n);
    pos_ += n;
    if (n == avail) continue;
    char c = buf_[pos_++];
    if (c == '\r' && Peek() == '\n') ++pos_;
    chunk.push_back('\n');
    return true;
  }
  return true;
}

void TextWriter::Raw(std::string_view s) {
  if (s.empty()) return;
  if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) ok_ = false;
  count_ += s.size();
}

void TextWriter::Line(std::string_view s) {
  Raw(s);
  Raw(eol_);
}

}  // namespace sevenplus
