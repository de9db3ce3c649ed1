#include "common/station_check/read_only_platform.h"

std::unique_ptr<File> ReadOnlyPlatform::Open(const std::string& path, FileMode mode) {
  if (mode != FileMode::Read) return nullptr;
  return inner_.Open(path, mode);
}

std::unique_ptr<FileLock> ReadOnlyPlatform::TryLock(const std::string& path) {
  if (!inner_.Exists(path)) return nullptr;
  return inner_.TryLock(path);
}

bool ReadOnlyPlatform::CouldOpenForWriting(const std::string& path) {
  // ReadWrite opens only a file that is there and changes nothing in it.
  std::unique_ptr<File> file = inner_.Open(path, FileMode::ReadWrite);
  return file != nullptr;
}
