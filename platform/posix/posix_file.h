// A File over a POSIX file descriptor: bytes as they are on disk, no newline
// translation (TextFile does that).
#pragma once

#include "platform/platform.h"

class PosixFile : public File {
 public:
  // Takes ownership of the descriptor.
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  [[nodiscard]] bool Read(void* buffer, std::size_t n, std::size_t& got) override;
  [[nodiscard]] bool Write(const void* buffer, std::size_t n) override;
  [[nodiscard]] bool Seek(std::int64_t position) override;
  std::int64_t Tell() override;
  std::int64_t Size() override;
  [[nodiscard]] bool Close() override;
  [[nodiscard]] bool Sync() override;

  int Descriptor() const { return fd_; }

 private:
  int fd_;
};
