// The written way to fail, as docs/architecture.md ("The written way to
// fail") sets it out. Every call that can fail says so in its result, and
// a result that must be acted on is [[nodiscard]]. Two kinds may be
// ignored: a sticky write (TextFile, CompleteFile, NewMessage), whose
// failure the Close, Commit or Finish that ends it reports; and a
// best-effort delete, which goes through DeleteBestEffort. When a step
// fails, the debug log gets the line the server has always written and,
// on a line of its own after it, the system's reason (ReasonLine).
#pragma once

#include <string>

#include "platform/failure_reason.h"
#include "platform/platform.h"

// The line after a debug-log line that says what failed: the system's
// reason for the failure just seen (LastFailureReason), as
// "  reason: No space left on device\n"; nothing when it gave none. The
// reason is said once: a later failure without a reason of its own never
// borrows it.
std::string ReasonLine();

// Only the reason lines of debug-log lines written with ReasonLine: for a
// caller that says what failed in its own words.
std::string ReasonLines(const std::string& lines);

// Removes a file whose removal only tidies up: a work file a failed step
// left, what the engine used up, a leftover. When it can't be removed
// nothing depends on it (the next run of either server clears the work
// folder), and the reason of the failure that led here is kept.
void DeleteBestEffort(Platform& platform, const std::string& path);
