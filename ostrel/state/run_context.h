// The state of one Ostrel run. The driver owns the one RunContext; every
// operation reads and updates its fields.
#pragma once

#include <string>
#include <vector>

#include "common/server_run.h"
#include "ostrel/state/ostrel_settings.h"
#include "platform/text_file.h"

constexpr std::size_t kOstrelCommandWords = 4;
constexpr std::size_t kMaxRequests = 10;
// Too-many-requests replies one message may bring; further surplus request
// lines go to the debug log only.
constexpr int kMaxTooManyReplies = 10;

struct RunContext : ServerRun {
  RunContext(Platform& p, SevenPlusEngine& e) : ServerRun(p, e) {}
  void Log(const std::string& text) override;

  OstrelSettings settings;
  bool homeBbs = false;              // the sender's BBS is a local one
  bool sendCompleteFileAck = true;   // whether a complete file may be acknowledged

  // What the body scan found.
  std::vector<std::string> requestList;
  int tooManyReplies = 0;
  bool requestAckSent = false;  // the first whole-file request of the run was acknowledged
  bool wantDirectory = false;
  bool wantHowTo = false;
  bool fileAway = false;     // the embedded file was handled: the message is archived or deleted at the end
  std::string fileAwayName;  // the name it is archived under

  // The daily part quota.
  int sentToday = 0;
  int waitingParts = 0;
  int partsAddedThisRun = 0;
  std::string quotaProblem;  // what went wrong with send.bin before the debug log opened

  TextFile debugLog;            // open while debug is on
  TextFile languageFileHandle;  // open for the whole run
  std::string languageFallbackReason;  // why the built-in texts stand in, if they do
};

// Appends text to the debug log when it is open.
void DebugLog(RunContext& run, const std::string& text);
// Closes the debug log and opens it again for appending, so that it is
// complete on disk before an outside component runs.
void ReopenDebugLog(RunContext& run);

// Runs one engine command line in the current folder, with the debug log
// whole on disk while it runs, and logs the engine's result code.
int CallEngine(RunContext& run, const std::string& commandLine);
// Copies the engine's report at `reportPath` into the debug log (when it
// is open) after `heading`; `whenMissing` is logged when there is none.
void LogEngineReport(RunContext& run, const std::string& heading, const std::string& reportPath,
                     const std::string& whenMissing = std::string());
