// A File on a Windows file handle.
#pragma once

#include <windows.h>

#include <string>

#include "platform/platform.h"

// The system's words for a GetLastError value (FormatMessage), without
// the line end and full stop it ends with.
std::string SystemReason(DWORD error);
// Notes GetLastError's reason (see platform/failure_reason.h); false.
bool Win32Failed();

class Win32File : public File {
 public:
  // Takes over the handle. In append mode every write goes to the end of
  // the file, wherever the position was.
  Win32File(HANDLE handle, bool append) : handle_(handle), append_(append) {}
  ~Win32File() override;
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  [[nodiscard]] bool Read(void* buffer, std::size_t n, std::size_t& got) override;
  [[nodiscard]] bool Write(const void* buffer, std::size_t n) override;
  [[nodiscard]] bool Seek(std::int64_t position) override;
  std::int64_t Tell() override;
  std::int64_t Size() override;
  [[nodiscard]] bool Close() override;
  [[nodiscard]] bool Sync() override;

 private:
  HANDLE handle_;
  bool append_;
};
