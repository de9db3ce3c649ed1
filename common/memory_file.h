// Files that are no files on disk: a read-only File over bytes held in
// memory, for texts built into the programs, and one that takes every
// write and keeps nothing.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"

// Serves reads from the bytes taken at construction through one moving position; every write
// fails, so it is read-only.
class MemoryFile : public File {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  [[nodiscard]] bool Read(void* buffer, std::size_t n, std::size_t& got) override {
    // At the end, got is 0 and the read still succeeds, which a reader takes for end of file. The
    // position never passes the size, because Seek refuses anything beyond it.
    got = std::min(n, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return true;
  }
  [[nodiscard]] bool Write(const void*, std::size_t) override { return false; }
  [[nodiscard]] bool Seek(std::int64_t position) override {
    // Seeking exactly to the size is allowed and leaves reads at the end; a negative position or
    // one past the end fails and leaves the position as it was.
    if (position < 0 || static_cast<std::size_t>(position) > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  std::int64_t Tell() override { return static_cast<std::int64_t>(position_); }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  [[nodiscard]] bool Close() override { return true; }
  [[nodiscard]] bool Sync() override { return true; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// Counts the bytes written and keeps none of them: Tell and Size both give that count, and reads
// always give nothing.
class DiscardFile : public File {
 public:
  [[nodiscard]] bool Read(void*, std::size_t, std::size_t& got) override {
    got = 0;
    return true;
  }
  [[nodiscard]] bool Write(const void*, std::size_t n) override {
    size_ += static_cast<std::int64_t>(n);
    return true;
  }
  // Any non-negative position is accepted but not kept: Tell still reports the number of bytes
  // written.
  [[nodiscard]] bool Seek(std::int64_t position) override { return position >= 0; }
  std::int64_t Tell() override { return size_; }
  std::int64_t Size() override { return size_; }
  [[nodiscard]] bool Close() override { return true; }
  [[nodiscard]] bool Sync() override { return true; }

 private:
  std::int64_t size_ = 0;
};
