#include "common/station_lock.h"

#include "common/text_util.h"

StationLock LockStation(Platform& platform, const std::string& hostRoot) {
  const std::string path = hostRoot + "\\" + kStationLockName;
  StationLock lock;
  for (;;) {
    lock.held = platform.TryLock(path);
    if (lock.held) return lock;
    if (!platform.Exists(path)) {
      lock.lockFileMissing = true;  // no folder to put it in: nothing to wait for
      return lock;
    }
    if (lock.waitedMs >= kStationLockWaitMs) return lock;
    platform.Sleep(kStationLockPollMs);
    lock.waitedMs += kStationLockPollMs;
  }
}

std::string StationLock::Report() const {
  if (lockFileMissing) return "Couldn't make the station's lock file: working without it\n";
  if (!held)
    return Format("Another run held the station for %d s: going on without waiting longer\n",
                  waitedMs / 1000);
  if (waitedMs > 0) return Format("Waited %d.%d s for another run to finish\n", waitedMs / 1000, waitedMs % 1000 / 100);
  return std::string();
}
