// One run at a time on a station. Both servers share the extract
// folder, the engine's report 7plus.out, the work folder and the mail
// folders; two runs at once would announce each other's files. Each run
// holds the lock file in the host root from its start to its end; a second
// run waits for it as long as it is held. The system frees the lock when
// its holder ends, however it ends, so a run killed or cut off by a power
// cut holds no station.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

constexpr const char* kStationLockName = "servers.lck";
constexpr int kStationLockPollMs = 100;
// While it waits, a run says so this often.
constexpr int kStationLockReportMs = 60000;

struct StationLock {
  std::unique_ptr<FileLock> held;  // none when the lock file can't be used
  int waitedMs = 0;                // how long the run waited for another one
  std::string unusable;            // why the lock file can't be used

  // What the debug log should say about the lock; empty when nothing is
  // worth saying (taken at once).
  std::string Report() const;
};

// Takes the station's lock "<hostRoot>\servers.lck", waiting while another
// run holds it. Every minute of waiting `waiting` is told a line saying so,
// with the likely cause (who holds it, as the holder wrote it: the holder
// writes it with FileLock::Describe). A lock file that can't be made,
// opened or locked ends the attempt at once (`unusable` says why): a run
// must not go on unlocked.
StationLock LockStation(Platform& platform, const std::string& hostRoot,
                        const std::function<void(const std::string& line)>& waiting);
