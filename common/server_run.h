// What every run of either server carries: the platform it talks to, the
// message it was handed and what it learnt of the host and the sender, the
// message id it hands out, the counts for the run report and the clock
// value of the last message file name. Each program's run state builds on it.
#pragma once

#include <string>
#include <vector>

#include "common/hex_time.h"
#include "common/host_environment.h"
#include "common/message_files.h"
#include "common/run_record.h"
#include "common/seven_plus_engine.h"
#include "platform/platform.h"

// Message-file values a free-name search of this run found taken: from
// `first` to `last`, `step` apart, in one folder for one kind of search.
struct TakenNames {
  std::string folder;
  int tested = 0;  // NameExtensions
  HexTime step = 1;
  HexTime first = 0;
  HexTime last = 0;
};

// Why a run could do nothing at all: empty text when it could.
struct RunProblem {
  std::string text;
  std::string missingPath;  // a path whose absence explains it, if any
};

struct ServerRun {
  ServerRun(Platform& p, SevenPlusEngine& e) : platform(&p), engine(&e) {}
  virtual ~ServerRun() = default;
  ServerRun(const ServerRun&) = delete;
  ServerRun& operator=(const ServerRun&) = delete;

  // Writes text into the server's debug log, when the run keeps one (a
  // bare run, as tests make it, keeps none).
  virtual void Log(const std::string& text) { (void)text; }

  Platform* platform;
  SevenPlusEngine* engine;
  std::vector<std::string> commandWords;  // word 1 the message's path, word 2 the next id
  HostEnvironment env;
  MessageHeader header;
  std::string sevenPlusName;  // the 7PLUS file the message carries, or the one it concerns
  // Why the run could do nothing at all; the POSIX entry prints it.
  RunProblem problem;
  std::string bid;             // next message id, advanced by IncBid
  int idsUsed = 0;             // IncBid calls this run
  int notesPlaced = 0;         // operator notes written this run
  HexTime lastUsedHexTime = 0;  // last value tried for a message file name
  std::vector<TakenNames> takenNames;  // what FindFreeName need not ask again
  bool showStatusLabels = false;  // the status window takes each operation's label as its title

  // What the run has finished, and its work folder (servers\work).
  RunRecord record;
  // The run report, kept true after every record written: where it goes,
  // the box when it can't be made, and what the host already read from
  // the report of a killed earlier run of this message (this run's counts
  // start from that run's).
  std::string reportPath;
  std::string reportFailure;
  int notesReportedBefore = 0;
  int idsReportedBefore = 0;
  int notesInReport = -1;  // as last written (no report reads as 0 and 0); -1: unknown
  int idsInReport = -1;
  bool reportOnDisk = false;  // this run has written its report
  bool holdReport = false;    // a writer of many messages brings it up to date once they are placed

  const std::string& MessagePath() const { return commandWords[0]; }
  Platform& Os() { return *platform; }
};

// Shows an operation's label as the status window's title when labels are on.
void SetStatusLabel(ServerRun& run, const std::string& label);

// Counts an operator note placed in the incoming folder.
void CountNote(ServerRun& run);
