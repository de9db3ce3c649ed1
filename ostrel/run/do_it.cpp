#include "ostrel/run/do_it.h"

#include "common/failure.h"
#include "common/free_name.h"
#include "common/message_id.h"
#include "common/server_driver.h"
#include "common/station_lock.h"
#include "common/text_util.h"
#include "ostrel/requests/do_ack.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/requests/senders.h"
#include "ostrel/run/daily_quota.h"
#include "ostrel/run/message_scan.h"
#include "ostrel/state/footers.h"
#include "release_version.h"

namespace {

const char kInfoText[] = "Ostrel is an Ack/Cor/Err/7+ & Reqfil server for Kestrum\n\n";
// One line: the maker, and the release beside the version the host shows.
const std::string kInfoCredit = std::string("Written by the Ostrel authors as free software for Kestrum stations; ") +
                                "release " KESTRUM_RELEASE_VERSION " (its version box and replies say " +
                                kOstrelShownVersion + ").\n";

// Who the station is: its callsign and home BBSs.
void ReadStation(RunContext& run) {
  HostEnvironment& env = run.env;
  env.localBbs = ReadLocalBbsList(run.Os(), env.serverFolder);
  env.ownCall = ReadOwnCall(run.Os(), env.hostRoot, &env.localBbs);
}

// Ostrel.ini; the one place that stops a run for its configuration, with
// the operator's box for each reason.
bool ReadConfiguration(RunContext& run) {
  switch (ReadOstrelSettings(run.Os(), run.env.serverFolder, run.settings)) {
    case SettingsOutcome::Read:
      run.showStatusLabels = run.settings.debug;
      return true;
    case SettingsOutcome::Missing:
      // Without its settings the run has no daily limit and no language
      // file; answering with made-up values would be worse than nothing.
      run.Os().ShowMessageBox("Config File Missing\n" + run.settings.configPath, "Ostrel",
                              BoxIcon::Error);
      run.problem.text = "no configuration file " + run.settings.configPath;
      return false;
    case SettingsOutcome::WrongVersion:
      run.Os().ShowMessageBox("Wrong Config File Version\nBad INI file", "Ostrel", BoxIcon::Error);
      run.problem.text = "wrong version of " + run.settings.configPath;
      return false;
  }
  return false;
}

// The folders of the user's mail, and the callsign in the letter case the
// replies compare it in.
void FindMailFolders(RunContext& run) {
  run.env.ownCall = UpperAscii(run.env.ownCall);
  run.env.userSuffix = ReadUserSuffix(run.Os(), run.env.hostRoot);
  FormMailFolders(run.env, SendFolder::Shared);
}

void OpenDebugLog(RunContext& run, const StationLock& lock, const std::vector<std::string>& startLines) {
  // A debug log that can't be opened costs the run its lines, nothing else.
  if (!run.settings.debug || !run.debugLog.Open(run.Os(), run.env.serverFolder + "\\Ostrel.log", FileMode::Append))
    return;
  const std::string word2 = run.commandWords.size() > 1 ? run.commandWords[1] : std::string();
  DebugLog(run, "********Start of DEBUG Info**********\n");
  DebugLog(run, Format("$MYCALL - %s\n command line - %s %s\n", run.env.ownCall.c_str(),
                       run.MessagePath().c_str(), word2.c_str()));
  DebugLog(run, Format("Read %d parts waiting to be sent\n%d parts sent today\n",
                       run.waitingParts, run.sentToday));
  DebugLog(run, run.quotaProblem);
  DebugLog(run, Format("Read Language file as %s\n", run.settings.languageFile.c_str()));
  if (!run.languageFallbackReason.empty())
    DebugLog(run, "Using the built-in English texts: " + run.languageFallbackReason + "\n");
  DebugLog(run, lock.Report());
  for (const std::string& line : startLines) DebugLog(run, line);
}

// A line for the debug log before it is open (while the run waits for the
// station, or when it can't go on): appended on its own.
void DebugLogNow(RunContext& run, const std::string& line) {
  if (!run.settings.debug || line.empty()) return;
  TextFile log;
  if (log.Open(run.Os(), run.env.serverFolder + "\\Ostrel.log", FileMode::Append)) log.Write(line);
}

void CheckHomeBbs(RunContext& run) {
  DebugLog(run, Format("Found sender as :- %s\n", run.header.from.c_str()));
  DebugLog(run, Format("Found bbs of sender as :- %s\n", run.header.fromBbs.c_str()));
  DebugLog(run, "BBS that are counted as Local\n");
  for (const std::string& entry : run.env.localBbs) {
    DebugLog(run, entry + "\n");
    if (IsHomeBbs(run.header.fromBbs, entry)) run.homeBbs = true;
  }
}

void CloseRun(RunContext& run) {
  if (run.homeBbs) {
    DebugLog(run, "At a 'Home BBS' All parts sent By Hour.. NOT added to queue!\n");
  } else {
    DebugLog(run, Format("Mail update : 7+ Sent today %d To send %d : Added this run %d\n",
                         run.sentToday, run.waitingParts, run.partsAddedThisRun));
  }
  DebugLog(run, "******** END of Debug info ***********\n");
  run.debugLog.Close();
  run.languageFileHandle.Close();
}

}  // namespace

bool IsHomeBbs(const std::string& fromBbs, const std::string& entry) {
  std::string_view bbs = entry;
  if (!bbs.empty() && bbs.back() == '\r') bbs.remove_suffix(1);
  if (bbs.empty() || !StartsWithIgnoringCase(fromBbs, bbs)) return false;
  return fromBbs.size() == bbs.size() || fromBbs[bbs.size()] == '.';
}

namespace {

// Everything the run does while it holds the station, once its record is
// open.
void DoItLocked(RunContext& run, bool configured, const StationLock& lock,
                const std::vector<std::string>& startLines) {
  if (!configured) return;
  FindMailFolders(run);
  QuotaStartOfRun(run);
  OpenLanguageFile(run);
  OpenDebugLog(run, lock, startLines);

  TextFile message;
  if (!message.Open(run.Os(), run.MessagePath(), FileMode::Read)) {
    DebugLog(run, "The message can't be opened any more: nothing done\n" + ReasonLine());
    run.problem.text = "the message " + run.MessagePath() + " went away while the run started";
    CloseRun(run);
    return;
  }
  ReadMessageHeader(message, run.header);
  if (run.settings.ackService) DoAck(run, run.env.serverFolder);
  CheckHomeBbs(run);
  ScanMessage(run, message);
  message.Close();

  run.lastUsedHexTime = GetHexTime(run);
  if (run.wantDirectory) DoSendDir(run);
  if (run.wantHowTo) {
    DoSendHow(run);
    DebugLog(run, Format("Request from : %s for How to\n", run.header.from.c_str()));
  }
  if (!run.requestList.empty()) ServeFileRequests(run);
  if (!run.homeBbs) QuotaEndOfRun(run);
  WriteRunReport(run);
  // The message goes last: until then a run cut short is finished by the
  // next run of it.
  if (run.fileAway) FileAwayMessage(run, run.fileAwayName);
  CloseRun(run);
}

}  // namespace

void DoIt(RunContext& run) {
  // The settings first: they say whether the wait for the station is logged.
  bool configured = false;
  std::vector<std::string> startLines;
  ServerWay way;
  way.names = {"ostrel", "message", "servers\\receive", "Ostrel.rep", "Ostrel.txt", kInfoText + kInfoCredit};
  way.readStation = [&run] { ReadStation(run); };
  way.log = [&run](const std::string& line) { DebugLogNow(run, line); };
  way.prepare = [&] { configured = ReadConfiguration(run); };
  way.begun = [&](const StationLock&, const std::vector<std::string>& lines) { startLines = lines; };
  way.work = [&](const StationLock& lock) { DoItLocked(run, configured, lock, startLines); };
  RunServer(run, way);
}
