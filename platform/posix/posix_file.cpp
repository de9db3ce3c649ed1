#include "platform/posix/posix_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure_reason.h"

namespace {

// Notes why the call failed (errno) and returns false.
bool Failed() {
  NoteFailureReason(ErrnoReason(errno));
  return false;
}

}  // namespace

PosixFile::~PosixFile() {
  if (fd_ >= 0) close(fd_);
}

bool PosixFile::Close() {
  if (fd_ < 0) {
    NoteFailureReason(ErrnoReason(EBADF));
    return false;
  }
  // Never retried: on Linux the descriptor is gone even when close fails,
  // and a retry could close another file's.
  int result = close(fd_);
  fd_ = -1;
  return result == 0 || Failed();
}

bool PosixFile::Read(void* buffer, std::size_t n, std::size_t& got) {
  auto* out = static_cast<char*>(buffer);
  got = 0;
  while (got < n) {
    ssize_t part = read(fd_, out + got, n - got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return Failed();
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  return true;
}

bool PosixFile::Write(const void* buffer, std::size_t n) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = write(fd_, in + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return Failed();
    if (put == 0) {
      NoteFailureReason(ErrnoReason(ENOSPC));  // nothing taken, no error given: the disk is full
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool PosixFile::Seek(std::int64_t position) {
  if (position < 0) {
    NoteFailureReason(ErrnoReason(EINVAL));
    return false;
  }
  return lseek(fd_, static_cast<off_t>(position), SEEK_SET) == position || Failed();
}

std::int64_t PosixFile::Tell() { return lseek(fd_, 0, SEEK_CUR); }

std::int64_t PosixFile::Size() {
  struct stat info {};
  if (fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

bool PosixFile::Sync() {
  int result;
  do {
    result = fsync(fd_);
  } while (result != 0 && errno == EINTR);
  return result == 0 || Failed();
}
