// A server's run of the message the host handed it, as both servers go
// about it: "/info" writes the information file instead; otherwise the
// message's path is made absolute, the host root and the server's folder
// follow from it, and the server reads what it needs of the station. Then,
// with message boxes held until the station is free again, the server
// prepares (reads its settings), takes the station's lock, begins the run's
// record (see BeginRun), does its work and ends the record. What tells the
// servers apart is said in ServerWay, each server's in one place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/server_run.h"
#include "common/station_lock.h"

// The names a server's run goes by.
struct ServerNames {
  std::string program;       // "ostrel": names the run's record and the lock's holder
  std::string kind;          // "message" or "bulletin", in the run's problems and log lines
  std::string serverFolder;  // below the host root: "servers\\receive"
  std::string reportName;    // the run report in the server folder: "Ostrel.rep"
  std::string infoName;      // what "/info" writes into serverFolder below the current folder
  std::string infoText;
};

struct ServerWay {
  ServerNames names;
  // Once the host root, the server folder and the message id are known:
  // the station's facts the server reads before it waits for the station.
  std::function<void()> readStation;
  // A line for the debug log while the run waits for the station, or when
  // it can't go on.
  std::function<void(const std::string&)> log;
  // Runs with the message boxes held, before the lock is taken; may be empty.
  std::function<void()> prepare;
  // Told right after BeginRun, with the lines of what it cleared.
  std::function<void(const StationLock&, const std::vector<std::string>&)> begun;
  // The server's work on the station, once the record is open.
  std::function<void(const StationLock&)> work;
};

// The run of the message named by the run's command words; the run's
// problem says why when it could do nothing.
void RunServer(ServerRun& run, const ServerWay& way);

// Writes the information file at `path` (relative to the current folder);
// a "Bad File" box names it when it can't be written.
void WriteInfoFile(Platform& platform, const std::string& path, const std::string& text);
