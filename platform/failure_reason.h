// Why a call of the file system (or the start of a program) failed, as the
// system words it: "No space left on device". Every Platform and File
// implementation notes the reason when one of its calls fails (errno
// through strerror on POSIX, GetLastError through FormatMessage on
// Windows, the fault's own words on the fault-injecting platform), and the
// code that says what failed reads it right after the failure, before
// another call can fail: like the system's own errno, there is one for the
// thread, and a call that succeeds leaves it as it was.
#pragma once

#include <string>

// The reason of the last call of this thread that failed; empty when none
// failed or the system gave no reason.
std::string LastFailureReason();
void NoteFailureReason(const std::string& reason);
// strerror's words for an errno value.
std::string ErrnoReason(int error);

// Keeps the last reason through calls whose own failure is no news (the
// removal of what a failed step left behind): restored when it goes.
class KeepFailureReason {
 public:
  KeepFailureReason() : kept_(LastFailureReason()) {}
  ~KeepFailureReason() { NoteFailureReason(kept_); }
  KeepFailureReason(const KeepFailureReason&) = delete;
  KeepFailureReason& operator=(const KeepFailureReason&) = delete;

 private:
  std::string kept_;
};
