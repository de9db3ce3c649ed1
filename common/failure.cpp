#include "common/failure.h"

std::string ReasonLine() {
  const std::string reason = LastFailureReason();
  return reason.empty() ? std::string() : "  reason: " + reason + "\n";
}

void DeleteBestEffort(Platform& platform, const std::string& path) {
  const KeepFailureReason kept;
  (void)platform.Delete(path);
}
