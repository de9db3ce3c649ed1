#include "text.h"

namespace sevenplus {

LineReader::LineReader(std::FILE* f, std::size_t maxChunk) : f_(f), max_(maxChunk), buf_(1 << 16) {}

bool LineReader::Fill() {
  if (pos_ < len_) return true;
  len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
  pos_ = 0;
  return len_ > 0;
}

int LineReader::Get() {
  if (!Fill()) return EOF;
  return static_cast<unsigned char>(buf_[pos_++]);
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
    int c = Get();
    if (c == EOF) {
      if (chunk.empty()) return false;
      chunk.push_back('\n');
      return true;
    }
    if (c == '\r') {
      if (Peek() == '\n') Get();
      chunk.push_back('\n');
      return true;
    }
    chunk.push_back(static_cast<char>(c));
    if (c == '\n') return true;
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
