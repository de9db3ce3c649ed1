/*
 * Carries the steps every station check shares. The constructor stamps the heading with the
 * check's time and opens SET-UP. FindHostRoot fills env and fences the read-only station inside
 * the host's folder. BeginNow opens NOW and reports the lock and the work folder from
 * env.hostRoot, so it needs FindHostRoot to have succeeded. Finish writes check.txt through the
 * real platform.
 */
#include "common/station_check/check_frame.h"

#include "common/station_check/receiving_now.h"
#include "common/station_check/work_folder_now.h"

CheckFrame::CheckFrame(Platform& platform, const std::string& program, const std::string& serverFolder)
    : station(platform), now(platform.Now()), report(program + " station check, " + ShownTime(now)),
      platform_(platform), serverFolder_(serverFolder) {
  // SET-UP is opened at once, so items added before BeginNow fall under it.
  report.BeginPart("SET-UP");
}

bool CheckFrame::FindHostRoot() {
  if (!FindCheckedHostRoot(station, report, env.hostRoot)) return false;
  // From here on, a read through station that a link carries out of the host's folder finds
  // nothing.
  station.KeepInside(env.hostRoot);
  env.serverFolder = env.hostRoot + "\\" + serverFolder_;
  return true;
}

void CheckFrame::BeginNow(LockState lock) {
  report.BeginPart("NOW");
  if (lock == LockState::Held)
    report.Note("A run of Ostrel or Tamsel holds the station now (its lock file servers.lck is "
                "taken). If none is running, a program that hangs holds it: end it.");
  ReportWorkFolderNow(station, report, env.hostRoot, lock == LockState::Held);
}

CheckOutcome CheckFrame::Finish() {
  // Without a host's folder (FindHostRoot failed or never ran), the bare server folder is used
  // relative to the current one.
  const std::string folder = env.serverFolder.empty() ? serverFolder_ : env.serverFolder;
  return FinishCheck(platform_, report, folder + "\\check.txt");
}
