#include "common/station_check/read_only_platform.h"

std::unique_ptr<File> ReadOnlyPlatform::Open(const std::string& path, FileMode mode) {
  if (mode != FileMode::Read) return nullptr;
  return inner_.Open(path, mode);
}

LockAttempt ReadOnlyPlatform::TryLock(const std::string& path) {
  if (!inner_.Exists(path)) return LockAttempt{};
  return inner_.TryLock(path);
}

