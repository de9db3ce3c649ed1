/*
 * Takes the station's lock by polling Platform::TryLock until it is held or found unusable, adding
 * each poll's sleep to waitedMs. While it waits, it reports through the caller's callback each
 * time the wait reaches a whole number of report intervals. Each report names the holder, read
 * from the lock file's first line. StationLock::Report then turns the outcome into a line for the
 * debug log.
 */
#include "common/station_lock.h"

#include "common/text_util.h"
#include "platform/text_file.h"

namespace {

// Who holds the lock, as the holder wrote it.
std::string Holder(Platform& platform, const std::string& path) {
  TextFile file;
  std::string line;
  // A lock file that can't be opened, or has no first line, gives an empty holder, shown as
  // "another run".
  if (!file.Open(platform, path, FileMode::Read) || !file.ReadLine(line)) return std::string();
  StripLineEnd(line);
  return line;
}

std::string WaitingLine(Platform& platform, const std::string& path, int waitedMs) {
  const std::string holder = Holder(platform, path);
  // The minutes are whole: 60000 ms gives 1 and 120000 gives 2, since this runs only at multiples
  // of the report interval.
  return Format("Waited %d min for the station: %s holds it. A run holds it while it works; one that waits "
                "for an answer to a message box, or hangs, holds it until it ends\n",
                waitedMs / 60000, holder.empty() ? "another run" : holder.c_str());
}

}  // namespace

StationLock LockStation(Platform& platform, const std::string& hostRoot,
                        const std::function<void(const std::string& line)>& waiting) {
  const std::string path = hostRoot + "\\" + kStationLockName;
  StationLock lock;
  // There is no time limit: the loop ends only when the lock is held or unusable.
  for (;;) {
    LockAttempt attempt = platform.TryLock(path);
    if (attempt.state == LockAttempt::State::Held) {
      lock.held = std::move(attempt.lock);
      return lock;
    }
    if (attempt.state == LockAttempt::State::Unusable) {
      lock.unusable = attempt.why;
      return lock;
    }
    platform.Sleep(kStationLockPollMs);
    lock.waitedMs += kStationLockPollMs;
    // waitedMs grows in steps of 100 ms and 60000 is a multiple of 100, so the modulo hits exactly
    // every 600th poll.
    if (waiting && lock.waitedMs % kStationLockReportMs == 0) waiting(WaitingLine(platform, path, lock.waitedMs));
  }
}

std::string StationLock::Report() const {
  // An empty `held` means the lock was found unusable, so `unusable` holds the reason.
  if (!held) return "The station's lock file can't be used (" + unusable + "): nothing done, it stays where it is\n";
  // The tenths are cut, not rounded: 1250 ms gives "1.2 s".
  if (waitedMs > 0) return Format("Waited %d.%d s for another run to finish\n", waitedMs / 1000, waitedMs % 1000 / 100);
  return std::string();
}
