#include "text.h"

#include <algorithm>

#include "codec.h"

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

void CrcTextWriter::Covered(std::string_view line) {
  Line(line);
  crc_ = TextCrcLine(crc_, line);
}

void CrcTextWriter::End() {
  char crcLine[16];
  std::snprintf(crcLine, sizeof crcLine, "CRC %04X", static_cast<unsigned>(crc_));
  Line(crcLine);
  Line(" stop_text.");
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseNumber(std::string_view word, int base, long& out, std::size_t maxDigits) {
  if (word.empty() || word.size() > maxDigits) return false;
  long value = 0;
  for (char c : word) {
    const int digit = DigitValue(c);
    if (digit < 0 || digit >= base) return false;
    value = value * base + digit;
  }
  out = value;
  return true;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

bool CloseWritten(FilePtr& f, bool written) {
  written = written && std::fflush(f.get()) == 0 && !std::ferror(f.get());
  return std::fclose(f.release()) == 0 && written;
}

TextCheck CheckTextCrc(std::FILE* f, std::string_view start, std::string_view end) {
  LineReader in(f);
  std::string chunk;
  bool started = false;
  std::uint16_t crc = 0;
  while (in.Next(chunk)) {
    if (!started) {
      if (!StartsWith(chunk, start)) continue;
      started = true;
    }
    crc = TextCrcChunk(crc, chunk);
    if (StartsWith(chunk, end)) {
      if (!in.Next(chunk) || !StartsWith(chunk, "CRC ")) return TextCheck::NoCrc;
      long stored;
      if (chunk.size() < 8 || !ParseNumber(std::string_view(chunk).substr(4, 4), 16, stored, 4))
        return TextCheck::NoCrc;
      return static_cast<std::uint16_t>(stored) == crc ? TextCheck::Ok : TextCheck::Bad;
    }
  }
  return started ? TextCheck::NoCrc : TextCheck::NoStart;
}

}  // namespace sevenplus
