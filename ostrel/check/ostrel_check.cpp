#include "ostrel/check/ostrel_check.h"

#include "common/host_environment.h"
#include "common/station_check/read_only_platform.h"
#include "common/station_check/receiving_now.h"
#include "common/station_check/station_checks.h"
#include "common/text_util.h"
#include "ostrel/check/check_steps.h"

namespace {

const char kWithoutCall[] =
    "No \"/ack\" or \"/qsl\" is answered, no received 7PLUS file is acknowledged, and no "
    "correction is asked for when parts are missing: runs compare every recipient with the "
    "station's callsign.";

std::vector<WrittenFolder> OstrelFolders(const HostEnvironment& env) {
  return {
      {env.hostRoot, "request.log, 7pluslog.txt and the station's lock file can't be written."},
      {env.serverFolder,
       "No run report, debug log or part quota (send.bin) can be written, and binary files "
       "can't be cut into parts there: binary file requests fail."},
      {env.receiveFolder,
       "Your notes (decoded files, problems) can't be written: a received 7PLUS file whose note "
       "can't be written stays unhandled where the host stored it."},
      {env.sendFolder, "No reply, acknowledgement, correction request or requested file can be sent."},
      {env.extractFolder,
       "No 7PLUS file, correction file or error report can be taken in: the messages that carry "
       "them stay where the host stored them."},
      {env.hostRoot + "\\7decode", "Decoded files stay in 7extract; their notes say so."},
      {env.hostRoot + "\\archive\\7plus",
       "Handled 7PLUS messages can't be kept there: they stay where the host stored them.", true},
  };
}

// The parts folders a file request works in, left by a run that was
// stopped in the middle of one.
void PartsFolderLeftovers(Platform& station, CheckReport& report, const std::string& serverFolder) {
  for (const FolderEntry& entry : station.ListFolder(serverFolder, "kesp_7ps.*")) {
    if (!entry.isFolder) continue;
    const std::string path = serverFolder + "\\" + entry.name;
    report.Problem(path + " is the parts folder of a file request that was stopped in the middle (" +
                       ShownTime(entry.modified) + ").",
                   "Nothing uses it; it only takes room.", "Delete the folder " + path + " with what it holds.");
  }
}

void CheckSetUp(ReadOnlyPlatform& station, CheckReport& report, HostEnvironment& env,
                OstrelSettings& settings, const std::string& engineLibrary, LockState& lock) {
  env.serverFolder = env.hostRoot + "\\servers\\receive";
  env.ownCall = UpperAscii(CheckOwnCall(station, report, env.hostRoot, kWithoutCall));
  env.userSuffix = ReadUserSuffix(station, env.hostRoot);
  FormOstrelMailFolders(env);
  if (CheckOstrelIni(station, report, env.serverFolder, settings)) {
    CheckLanguageFile(station, report, env.serverFolder, settings.languageFile);
    CheckCatalogue(station, report, env, settings);
  }
  if (!station.Exists(env.serverFolder + "\\ack.txt"))
    report.Note(env.serverFolder + "\\ack.txt is missing: acknowledgements carry no text of yours.");
  CheckHomeBbsList(station, report, env);
  CheckWrittenFolders(station, report, env.hostRoot, OstrelFolders(env));
  CheckArchiveChecker(station, report, env.hostRoot);
  CheckEngineLibrary(station, report, engineLibrary);
  lock = CheckStationLock(station, report, env.hostRoot);
}

}  // namespace

CheckOutcome CheckOstrelStation(Platform& platform, const std::string& engineLibrary) {
  ReadOnlyPlatform station(platform);
  const LocalTime now = platform.Now();
  CheckReport report("Ostrel station check, " + ShownTime(now));
  report.BeginPart("SET-UP");
  HostEnvironment env;
  if (!FindCheckedHostRoot(station, report, env.hostRoot))
    return FinishCheck(platform, report, "servers\\receive\\check.txt");
  OstrelSettings settings;
  LockState lock = LockState::Free;
  CheckSetUp(station, report, env, settings, engineLibrary, lock);

  report.BeginPart("NOW");
  if (lock == LockState::Held)
    report.Note("A run of Ostrel or Tamsel holds the station now (its lock file servers.lck is "
                "taken). If none is running, a program that hangs holds it: end it.");
  ReportReceivingNow(station, report, env.hostRoot, now);
  if (settings.dailyPartLimit > 0) ReportQuotaNow(station, report, env, settings, now);
  ReportWorkLeftovers(station, report,
                      {env.hostRoot, env.serverFolder, env.receiveFolder, env.sendFolder,
                       env.hostRoot + "\\7decode", env.hostRoot + "\\archive\\7plus"});
  PartsFolderLeftovers(station, report, env.serverFolder);
  return FinishCheck(platform, report, env.serverFolder + "\\check.txt");
}
