/*
 * Turns the platform's last failure reason into a debug-log line, picks such lines back out of a
 * block of log text, and removes tidy-up files without losing the reason already noted.
 */
#include "common/failure.h"

#include <algorithm>

std::string ReasonLine() {
  const std::string reason = LastFailureReason();
  NoteFailureReason(std::string());  // said once: never the reason of a later failure
  return reason.empty() ? std::string() : "  reason: " + reason + "\n";
}

std::string ReasonLines(const std::string& lines) {
  static const std::string kStart = "  reason: ";
  std::string reasons;
  for (std::size_t at = 0; at < lines.size();) {
    // Each step takes one line with its '\n'; a last line without one ends at the text's end. For
    // "a\nb" with at=2, find gives npos, min gives 2, and end is 3.
    const std::size_t end = std::min(lines.find('\n', at), lines.size() - 1) + 1;
    if (lines.compare(at, kStart.size(), kStart) == 0) reasons += lines.substr(at, end - at);
    at = end;
  }
  return reasons;
}

void DeleteBestEffort(Platform& platform, const std::string& path) {
  const KeepFailureReason kept;
  (void)platform.Delete(path);
}
