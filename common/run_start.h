// What both servers do first once they hold the station, and last before
// they let it go: the work folder and its leftovers, the run's record, the
// run report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/server_run.h"
#include "common/station_lock.h"

// The station's work folder, shared by both programs: servers\work below
// the host root.
std::string WorkFolderOf(const std::string& hostRoot);
// Whether the work folder is a link to another place (a symbolic link, a
// junction), which runs refuse: what they clear there would be cleared
// wherever it leads.
bool WorkFolderIsLink(Platform& platform, const std::string& hostRoot);

enum class RunStart {
  Ready,           // the record is open (resumed or new)
  MessageMissing,  // the message can't be read: nothing to do
  Unsafe,          // no work folder or no record: nothing can be written safely
};

// First of all removes the earlier run's report (the host must never read
// it as this run's, even when this run is killed at once or ends early: no
// report reads as 0 and 0) and says in the lock file who holds the station. Makes the work folder (servers\work
// below the host root) when missing,
// clears what runs that ended left there (and what a cleared record's
// engine call left in an operator's folder), and opens the record of the
// message: the one a killed run of it left, whose report the host has
// read (this run counts on from it, with its message ids), or a new one
// that starts with the id the host handed over. `cleared` gets a line for
// each thing cleared; `why` says what went wrong.
[[nodiscard]] RunStart BeginRun(ServerRun& run, FileLock& lock, const std::string& hostRoot, const std::string& program,
                  const std::string& messagePath, std::vector<std::string>& cleared, std::string& why);

// The run is over: removes its record and work files. False when the
// record stays.
[[nodiscard]] bool EndRun(ServerRun& run);

// What a run does around its work on the station: message boxes wait
// until the station is free again (`prepare` runs first, with the boxes
// held: a server's reading of its settings), then the station's lock is
// taken, waiting as long as another run holds it (`log` is told a line
// every minute), `work` runs, and the lock goes before the boxes come.
// When the lock file can't be used, nothing is done, the message (a
// "message" or a "bulletin", as `kind` says) stays, `log` is told why and
// the problem comes back; an earlier run's report does not stay either.
[[nodiscard]] RunProblem HoldStation(ServerRun& run, const std::string& hostRoot, const std::string& messagePath,
                       const std::string& reportPath, const std::string& kind,
                       const std::function<void(const std::string&)>& log, const std::function<void()>& prepare,
                       const std::function<void(const StationLock&)>& work);
