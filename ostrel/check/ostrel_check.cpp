/*
 * Runs Ostrel's station check in two parts: the set-up, then what the station is doing now.
 * CheckOstrelStation first needs the host root. CheckSetUp then checks the callsign, Ostrel.ini
 * with the language file and catalogue, the BBS list, the written folders, the archive checker,
 * the engine library and the station lock. The lock state it returns starts the second part:
 * incoming messages, today's part quota, work leftovers and stopped parts folders. The settings
 * that CheckOstrelIni fills are read by the catalogue and quota steps, so Ostrel.ini is checked
 * before either.
 */
#include "ostrel/check/ostrel_check.h"

#include "common/station_check/check_frame.h"
#include "common/station_check/receiving_now.h"
#include "common/text_util.h"
#include "ostrel/check/check_steps.h"
#include "ostrel/state/footers.h"

namespace {

// Passed to CheckOwnCall as the effect to report when the station's callsign is missing.
const char kWithoutCall[] =
    "No \"/ack\" or \"/qsl\" is answered, no received 7PLUS file is acknowledged, and no "
    "correction is asked for when parts are missing: runs compare every recipient with the "
    "station's callsign.";

// What Ostrel's runs can't do without each folder they write.
const UnwritableEffects kOstrelEffects = {
    "request.log, 7pluslog.txt and the station's lock file can't be written.",
    "No run report, debug log or part quota (send.bin) can be written, and binary files "
    "can't be cut into parts there: binary file requests fail.",
    "Your notes (decoded files, problems) can't be written: a received 7PLUS file whose note "
    "can't be written stays unhandled where the host stored it.",
    "No reply, acknowledgement, correction request or requested file can be sent.",
    "No 7PLUS file, correction file or error report can be taken in: the messages that carry "
    "them stay where the host stored them.",
    "Decoded files stay in 7extract; their notes say so.",
    "Handled 7PLUS messages can't be kept there: they stay where the host stored them.",
};

// The parts folders a file request works in, left by a run that was
// stopped in the middle of one.
void PartsFolderLeftovers(Platform& station, CheckReport& report, const std::string& serverFolder) {
  // Only folders matching kesp_7ps.* are reported; files with such names are passed over.
  for (const FolderEntry& entry : station.ListFolder(serverFolder, "kesp_7ps.*")) {
    if (!entry.isFolder) continue;
    const std::string path = serverFolder + "\\" + entry.name;
    report.Problem(path + " is the parts folder of a file request that was stopped in the middle (" +
                       ShownTime(entry.modified) + ").",
                   "Nothing uses it; it only takes room.", "Delete the folder " + path + " with what it holds.");
  }
}

LockState CheckSetUp(CheckFrame& check, OstrelSettings& settings, const CheckedProgram& program) {
  ReadOnlyPlatform& station = check.station;
  CheckReport& report = check.report;
  HostEnvironment& env = check.env;
  env.ownCall = UpperAscii(CheckOwnCall(station, report, env.hostRoot, kWithoutCall));
  env.userSuffix = ReadUserSuffix(station, env.hostRoot);
  FormMailFolders(env, SendFolder::Shared);
  // The language file and catalogue are checked only when CheckOstrelIni returns true. A false
  // result means runs stop at once, so those files would not be read.
  if (CheckOstrelIni(station, report, env.serverFolder, settings)) {
    CheckLanguageFile(station, report, env.serverFolder, settings.languageFile);
    CheckCatalogue(station, report, env, settings);
  }
  if (!station.Exists(env.serverFolder + "\\ack.txt"))
    report.Note(env.serverFolder + "\\ack.txt is missing: acknowledgements carry no text of yours.");
  CheckHomeBbsList(station, report, env);
  CheckWrittenFolders(station, report, env.hostRoot, FoldersRunsWrite(env, kOstrelEffects));
  CheckArchiveChecker(station, report, env.hostRoot, program.checkerComesWithPrograms);
  CheckEngineLibrary(station, report, program.engineLibrary);
  // The lock state goes to BeginNow, which starts the part of the report about now.
  return CheckStationLock(station, report, env.hostRoot);
}

}  // namespace

CheckOutcome CheckOstrelStation(Platform& platform, const CheckedProgram& program) {
  CheckFrame check(platform, "Ostrel", kOstrelShownVersion, "servers\\receive");
  // Without a host root no step can run, so the report is finished at once.
  if (!check.FindHostRoot()) return check.Finish();
  OstrelSettings settings;
  check.BeginNow(CheckSetUp(check, settings, program));
  const HostEnvironment& env = check.env;
  ReportReceivingNow(check.station, check.report, env.hostRoot, check.now);
  // Skipped when the daily part limit is 0 or less, since ReportQuotaNow divides by that limit.
  if (settings.dailyPartLimit > 0) ReportQuotaNow(check.station, check.report, env, settings, check.now);
  ReportWorkLeftovers(check.station, check.report, WorkLeftoverFolders(FoldersRunsWrite(env, kOstrelEffects), env));
  PartsFolderLeftovers(check.station, check.report, env.serverFolder);
  return check.Finish();
}
