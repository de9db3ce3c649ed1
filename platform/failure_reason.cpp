/*
 * Holds the last reason per thread in a thread_local string that NoteFailureReason overwrites and
 * LastFailureReason copies.
 */
#include "platform/failure_reason.h"

#include <cstring>

namespace {
thread_local std::string lastReason;
}  // namespace

std::string LastFailureReason() { return lastReason; }

void NoteFailureReason(const std::string& reason) { lastReason = reason; }

std::string ErrnoReason(int error) { return std::strerror(error); }
