#include "platform/text_file.h"

#include <algorithm>

namespace {
constexpr int kEnd = -1;
}

bool TextFile::Open(Platform& platform, const std::string& path, FileMode mode) {
  Close();
  file_ = platform.Open(path, mode);
  return file_ != nullptr;
}

void TextFile::Attach(std::unique_ptr<File> file) {
  Close();
  file_ = std::move(file);
}

bool TextFile::Close() {
  bool ok = file_ != nullptr && !failed_;
  if (file_) ok = file_->Close() && ok;
  file_.reset();
  bufferLength_ = 0;
  bufferPosition_ = 0;
  bufferStart_ = 0;
  writing_ = false;
  failed_ = false;
  return ok;
}

// The read buffer holds buffer_[0, bufferLength_) from disk offset
// bufferStart_; bufferPosition_ is the next byte to hand out. An empty buffer
// (bufferLength_ == 0) means the file's own position is the logical one.
bool TextFile::FillBuffer() {
  if (!file_) return false;
  if (bufferLength_ == 0) {
    bufferStart_ = file_->Tell();
  } else {
    bufferStart_ += static_cast<std::int64_t>(bufferLength_);
  }
  bufferPosition_ = 0;
  if (!file_->Read(buffer_, sizeof buffer_, bufferLength_)) {
    // What came before the error is not handed out: a reader stops here
    // and sees Failed().
    failed_ = true;
    bufferLength_ = 0;
  }
  return bufferLength_ > 0;
}

int TextFile::NextByte() {
  if (bufferPosition_ >= bufferLength_ && !FillBuffer()) return kEnd;
  return static_cast<unsigned char>(buffer_[bufferPosition_++]);
}

// Only ever called right after a successful NextByte, so the byte is still
// in the buffer.
void TextFile::UngetByte() {
  if (bufferPosition_ > 0) --bufferPosition_;
}

bool TextFile::ReadLine(std::string& line, std::size_t maxChars) {
  line.clear();
  if (!file_ || failed_) return false;
  if (maxChars == 0) maxChars = 1;  // as fgets with a two-byte buffer: one character
  writing_ = false;
  while (line.size() < maxChars) {
    if (bufferPosition_ >= bufferLength_ && !FillBuffer()) break;
    // The bytes up to a line end (or as many as the line still takes) in
    // one go; a line end is looked at byte by byte below.
    const char* bytes = buffer_ + bufferPosition_;
    const std::size_t room = std::min(bufferLength_ - bufferPosition_, maxChars - line.size());
    std::size_t plain = 0;
    while (plain < room && bytes[plain] != '\r' && bytes[plain] != '\n') ++plain;
    if (plain > 0) {
      line.append(bytes, plain);
      bufferPosition_ += plain;
      continue;
    }
    int c = NextByte();
    if (c == '\r') {
      int next = NextByte();
      if (next == '\n') {
        line.push_back('\n');
        break;
      }
      if (next != kEnd) UngetByte();
      line.push_back('\r');  // a CR on its own stays what it is
      continue;
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

// Drops read-ahead so that the file's own position is the logical one again
// before bytes go to disk.
static bool SyncForWrite(File& file, std::size_t& length, std::size_t& position,
                         std::int64_t start) {
  if (length == 0) return true;
  bool ok = file.Seek(start + static_cast<std::int64_t>(position));
  length = 0;
  position = 0;
  return ok;
}

bool TextFile::Write(const std::string& text) {
  std::string disk;
  disk.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') disk.push_back('\r');
    disk.push_back(c);
  }
  return WriteRaw(disk.data(), disk.size());
}

bool TextFile::WriteRaw(const void* data, std::size_t n) {
  if (!file_ || failed_) return false;
  if (!SyncForWrite(*file_, bufferLength_, bufferPosition_, bufferStart_) ||
      (n > 0 && !file_->Write(data, n))) {
    failed_ = true;
    return false;
  }
  writing_ = true;
  return true;
}

bool TextFile::AtEnd() {
  if (!file_) return true;
  if (bufferPosition_ < bufferLength_) return false;
  if (writing_) return file_->Tell() >= file_->Size();
  return !FillBuffer();
}

std::int64_t TextFile::Tell() {
  if (!file_) return -1;
  if (bufferLength_ > 0) return bufferStart_ + static_cast<std::int64_t>(bufferPosition_);
  return file_->Tell();
}

bool TextFile::Seek(std::int64_t position) {
  if (!file_) return false;
  bufferLength_ = 0;
  bufferPosition_ = 0;
  writing_ = false;
  if (file_->Seek(position)) return true;
  failed_ = true;
  return false;
}

std::int64_t TextFile::Size() {
  if (!file_) return -1;
  return file_->Size();
}
