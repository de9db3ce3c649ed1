/*
 * Implements the reader, writers, word and number parsing, file closing and the text CRC check
 * declared in text.h. LineReader fills a 64 KB buffer from the stream and cuts it into pieces of
 * at most max_ bytes, with any line end turned into one '\n'. CheckTextCrc feeds such pieces to
 * TextCrcChunk from a start line to an end line and compares the sum with the CRC line after it.
 * TextWriter notes any short fwrite; CrcTextWriter adds the running CRC of covered lines and
 * writes it at End.
 */
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec.h"
#include "os.h"

namespace sevenplus {

LineReader::LineReader(std::FILE* f, std::size_t maxChunk)
    : f_(f), max_(maxChunk), buf_(new char[kBufferSize]), fromStart_(std::ftell(f) == 0) {}

// Reads only once the buffer is used up; a read of zero bytes, at end of file or on an error,
// gives false.
bool LineReader::Fill() {
  if (pos_ < len_) return true;
  len_ = std::fread(buf_.get(), 1, kBufferSize, f_);
  pos_ = 0;
  ++fills_;
  atEnd_ = std::feof(f_) != 0;
  return len_ > 0;
}

int LineReader::Peek() {
  if (!Fill()) return EOF;
  return static_cast<unsigned char>(buf_[pos_]);
}

void LineReader::Restart() {
  // Reuses the buffer only if the first read since offset 0 already hit the end; otherwise seeks
  // back and clears the counters so the next Fill reads from the start.
  if (fromStart_ && fills_ == 1 && atEnd_) {
    // The buffer holds the whole file: no need to read it again.
    pos_ = 0;
    return;
  }
  std::fseek(f_, 0, SEEK_SET);
  pos_ = len_ = 0;
  fromStart_ = true;
  fills_ = 0;
  atEnd_ = false;
}

bool LineReader::Next(std::string& chunk) {
  chunk.clear();
  // A piece that reaches max_ bytes without a line end is returned without '\n' and the rest
  // follows as the next piece: with max 80, a 100-byte line gives 80 bytes, then 20 bytes and
  // '\n'.
  while (chunk.size() < max_) {
    if (!Fill()) {
      if (chunk.empty()) return false;
      chunk.push_back('\n');
      return true;
    }
    // Take the run of bytes up to a line end in one piece.
    const char* begin = buf_.get() + pos_;
    const std::size_t avail = std::min(len_ - pos_, max_ - chunk.size());
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', avail));
    std::size_t n = lf ? static_cast<std::size_t>(lf - begin) : avail;
    // A CR before any LF ends the run there, so a lone CR and CR LF both end the line.
    if (const void* cr = std::memchr(begin, '\r', n)) n = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    chunk.append(begin, n);
    pos_ += n;
    // No line end in this run: either the buffer is spent or the piece is full, and the loop
    // condition decides which.
    if (n == avail) continue;
    char c = buf_[pos_++];
    // Peek may refill the buffer, so a CR LF split across two reads still counts as one line end.
    if (c == '\r' && Peek() == '\n') ++pos_;
    chunk.push_back('\n');
    return true;
  }
  return true;
}

bool LineReader::NextStartingWith(std::string& chunk, std::string_view prefix) {
  while (Next(chunk))
    if (StartsWith(chunk, prefix)) return true;
  return false;
}

void TextWriter::Raw(std::string_view s) {
  if (s.empty()) return;
  if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) ok_ = false;
  count_ += s.size();
}

void TextWriter::Line(std::string_view s) {
  char line[128];
  // A line that cannot fit with its line end in the 128-byte buffer goes out as two writes.
  if (s.size() + eol_.size() > sizeof line) {
    Raw(s);
    Raw(eol_);
    return;
  }
  std::memcpy(line, s.data(), s.size());
  std::memcpy(line + s.size(), eol_.data(), eol_.size());
  Raw(std::string_view(line, s.size() + eol_.size()));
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

std::uint32_t BracketedHex(std::string_view word) {
  long value = 0;
  if (word.size() > 2 && word.front() == '[' && word.back() == ']' &&
      ParseNumber(word.substr(1, word.size() - 2), 16, value, 8))
    return static_cast<std::uint32_t>(value);
  return 0;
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
  // The flush comes first so that buffered data that fails to write shows as an error; release
  // keeps FileCloser from closing the stream a second time.
  written = written && std::fflush(f.get()) == 0 && !std::ferror(f.get());
  return std::fclose(f.release()) == 0 && written;
}

bool CloseSynced(FilePtr& f, bool written) {
  // Records errno before Sync or fclose can change it.
  if (written && std::ferror(f.get())) os::NoteFailure(errno);  // the failed write's, as the stream left it
  written = written && !std::ferror(f.get()) && os::Sync(f.get());
  if (std::fclose(f.release()) == 0) return written;
  os::NoteFailure(errno);
  return false;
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
    // The CRC covers the start line through the end line, in the pieces the reader hands over.
    crc = TextCrcChunk(crc, chunk);
    if (StartsWith(chunk, end)) {
      // The CRC line must follow the end line directly.
      if (!in.Next(chunk) || !StartsWith(chunk, "CRC ")) return TextCheck::NoCrc;
      long stored;
      // The size check makes sure four characters follow "CRC "; "CRC 1A2B" gives 0x1A2B.
      if (chunk.size() < 8 || !ParseNumber(std::string_view(chunk).substr(4, 4), 16, stored, 4))
        return TextCheck::NoCrc;
      return static_cast<std::uint16_t>(stored) == crc ? TextCheck::Ok : TextCheck::Bad;
    }
  }
  return started ? TextCheck::NoCrc : TextCheck::NoStart;
}

}  // namespace sevenplus
