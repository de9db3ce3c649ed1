/*
 * Wraps a Windows file handle as the platform's File. Reads and writes loop over ReadFile and
 * WriteFile in pieces of at most 1 GiB, since each call takes a DWORD count. Every failure goes
 * through Win32Failed, which turns GetLastError into text for NoteFailureReason and returns false,
 * so a call can end in "|| Win32Failed()". Append mode moves to the end before each write. Close
 * marks the handle INVALID_HANDLE_VALUE so the destructor does not close it a second time.
 */
#include "platform/win32/win32_file.h"

#include <algorithm>

#include "platform/failure_reason.h"

namespace {
// ReadFile and WriteFile take a DWORD count; larger requests go in pieces.
constexpr std::size_t kMaxChunk = 1u << 30;
}  // namespace

std::string SystemReason(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);
  // When FormatMessageA gives nothing, the text is "system error N". The line end and trailing
  // full stop are then stripped.
  std::string reason = length && text ? std::string(text, length) : "system error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason;
}

bool Win32Failed() {
  NoteFailureReason(SystemReason(GetLastError()));
  return false;
}

Win32File::~Win32File() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool Win32File::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  // The handle is marked closed even when CloseHandle fails, so a second Close returns false.
  const bool closed = CloseHandle(handle_) != 0 || Win32Failed();
  handle_ = INVALID_HANDLE_VALUE;
  return closed;
}

bool Win32File::Read(void* buffer, std::size_t n, std::size_t& got) {
  auto* out = static_cast<char*>(buffer);
  got = 0;
  while (got < n) {
    DWORD part = 0;
    const DWORD want = static_cast<DWORD>(std::min(n - got, kMaxChunk));
    if (!ReadFile(handle_, out + got, want, &part, nullptr)) return Win32Failed();
    // A short count with true means the end of the file was reached.
    if (part == 0) break;  // the end of the file
    got += part;
  }
  return true;
}

bool Win32File::Write(const void* buffer, std::size_t n) {
  if (append_) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle_, zero, nullptr, FILE_END)) return Win32Failed();
  }
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxChunk));
    if (!WriteFile(handle_, in + done, want, &put, nullptr)) return Win32Failed();
    if (put == 0) {
      // A write that succeeds but takes no bytes would loop for ever, so it is reported as a full
      // disk.
      NoteFailureReason(SystemReason(ERROR_DISK_FULL));  // nothing taken, no error given
      return false;
    }
    done += put;
  }
  return true;
}

bool Win32File::Seek(std::int64_t position) {
  if (position < 0) return false;
  LARGE_INTEGER to{};
  to.QuadPart = position;
  return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0 || Win32Failed();
}

std::int64_t Win32File::Tell() {
  LARGE_INTEGER zero{}, at{};
  if (!SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

std::int64_t Win32File::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_, &size)) return -1;
  return size.QuadPart;
}

bool Win32File::Sync() { return FlushFileBuffers(handle_) != 0 || Win32Failed(); }
