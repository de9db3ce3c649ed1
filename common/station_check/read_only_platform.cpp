/*
 * Wraps a real platform for the check: reads pass through, changes are refused, and once a station
 * folder is set, paths that links carry out of it are hidden.
 */
#include "common/station_check/read_only_platform.h"

#include "platform/failure_reason.h"

bool ReadOnlyPlatform::Outside(const std::string& path) {
  // An empty inside_ means KeepInside has not been called, so no path counts as outside.
  return !inside_.empty() && inner_.LeadsOutOf(path, inside_);
}

std::unique_ptr<File> ReadOnlyPlatform::Open(const std::string& path, FileMode mode) {
  // Any mode other than Read yields no file, so nothing opened here can change the station.
  if (mode != FileMode::Read) return nullptr;
  if (Outside(path)) {
    NoteFailureReason("a link leads out of the station");
    return nullptr;
  }
  return inner_.Open(path, mode);
}

std::vector<FolderEntry> ReadOnlyPlatform::ListFolder(const std::string& folder, const std::string& pattern) {
  if (Outside(folder)) return {};
  return inner_.ListFolder(folder, pattern);
}

LockAttempt ReadOnlyPlatform::TryLock(const std::string& path) {
  // A missing lock file gives an empty attempt, so the inner TryLock never gets the chance to
  // create one.
  if (!inner_.Exists(path)) return LockAttempt{};
  return inner_.TryLock(path);
}

