// Text files with the host's line semantics on every platform: a line read
// takes at most 99 characters (a longer line comes in pieces), CR LF on disk
// reads as "\n" (a lone LF too), "\n" is written as CR LF, and positions are
// byte offsets on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

class TextFile {
 public:
  static constexpr std::size_t kLineBufferSize = 100;  // 99 characters and the end

  TextFile() = default;
  // Opens a host path through the platform; false (and nothing open) when
  // the file cannot be opened in that mode.
  [[nodiscard]] bool Open(Platform& platform, const std::string& path, FileMode mode);
  // Takes over a file that is already open (a file held in memory, say).
  void Attach(std::unique_ptr<File> file);
  bool IsOpen() const { return file_ != nullptr; }
  // Closes the file. True only when it was open, every read, write and seek
  // since it was opened succeeded, and the system closed it without error:
  // a writer that gets false must not take what it wrote as complete.
  bool Close();
  // A read, write or seek failed since the file was opened. After a failed
  // write nothing more is written.
  bool Failed() const { return failed_; }

  // Reads the next line, at most maxChars characters, its "\n" included
  // when it fits. Returns false at the end of the file (nothing read) and
  // on a read error (Failed() tells which).
  bool ReadLine(std::string& line, std::size_t maxChars = kLineBufferSize - 1);
  // Writes text, each "\n" as CR LF. False when the disk refused it.
  bool Write(const std::string& text);
  // Writes raw bytes unchanged (a byte-for-byte copy into a text file).
  bool WriteRaw(const void* data, std::size_t n);

  bool AtEnd();
  std::int64_t Tell();
  bool Seek(std::int64_t position);
  std::int64_t Size();
  File* Raw() { return file_.get(); }

 private:
  int NextByte();
  void UngetByte();
  bool FillBuffer();

  std::unique_ptr<File> file_;
  char buffer_[4096];
  std::size_t bufferLength_ = 0;
  std::size_t bufferPosition_ = 0;
  std::int64_t bufferStart_ = 0;  // disk offset of buffer_[0]
  bool writing_ = false;
  bool failed_ = false;
};
