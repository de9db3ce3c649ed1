// One run at a time on a station. Ostrel and Tamsel share the extract
// folder, the engine's report 7plus.out and the mail folders; two runs at
// once would announce each other's files. Each run holds the lock file in
// the host root from its start to its end; a second run waits for it.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

constexpr const char* kStationLockName = "servers.lck";
// A run holds the station for seconds (the archive checker's waits are the
// longest part); a holder still there after this is taken to hang.
constexpr int kStationLockWaitMs = 120000;
constexpr int kStationLockPollMs = 100;

struct StationLock {
  std::unique_ptr<FileLock> held;  // none when the wait ran out or no lock file could be made
  int waitedMs = 0;                // how long the run waited for another one
  bool lockFileMissing = false;    // the lock file can't be made at all

  // What the debug log should say about the lock; empty when nothing is
  // worth saying (taken at once).
  std::string Report() const;
};

// Takes the station's lock "<hostRoot>\servers.lck", waiting while another
// run holds it, at most kStationLockWaitMs. When the wait runs out the run
// goes on without the lock: an answer late or mixed is better than none.
StationLock LockStation(Platform& platform, const std::string& hostRoot);
