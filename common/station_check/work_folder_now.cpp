/*
 * Writes into a check report what the station's work folder holds now. A work folder that is a
 * link gives one problem, and the check stops there. Otherwise RunRecord::Look reads the folder
 * once into run records plus two file counts. Each record becomes a note dated by its file's
 * modified time, worded by whether its message is still there. Each nonzero count becomes one
 * note, with singular or plural wording.
 */
#include "common/station_check/work_folder_now.h"

#include "common/run_record.h"
#include "common/run_start.h"
#include "common/station_check/receiving_now.h"
#include "common/text_util.h"

namespace {

// "A run of Ostrel for the message ...", from the program a record names.
std::string RunOf(const std::string& program, const std::string& messagePath) {
  // The program name is compared without regard to letter case; every other name, an empty one
  // included, gets the message wording.
  return EqualsIgnoringCase(program, "tamsel") ? "A run of Tamsel for the bulletin " + messagePath
                                               : "A run of Ostrel for the message " + messagePath;
}

}  // namespace

void ReportWorkFolderNow(Platform& platform, CheckReport& report, const std::string& hostRoot, bool stationHeld) {
  const std::string work = WorkFolderOf(hostRoot);
  // Not looked into: it lies outside the station.
  if (WorkFolderIsLink(platform, hostRoot)) {
    report.Problem(work + " is a link to another folder, where the work folder must be a real folder of the station.",
                   "Every run of Ostrel and Tamsel stops at its start, before it changes anything: no message is "
                   "answered, and each stays where the host stored it (the debug log says \"The run can't be made "
                   "safe\").",
                   "Remove the link " + work + " (not the folder it leads to); the next run makes the folder.");
    return;
  }
  // Read once: the records and both counts below come from this single look at the folder.
  const RunRecord::FolderLook look = RunRecord::Look(platform, work);
  for (const RunRecord::Recorded& record : look.records) {
    // Appended to both kinds of record note, so each one says when its record file was last
    // changed.
    const std::string since = " Since " + ShownTime(record.file.modified) + ".";
    // A record whose message is gone ends with `continue`, so the held-station detail below is
    // never attached to it.
    if (!record.messageThere) {
      report.Note(RunOf(record.program, record.messagePath) +
                  " was cut short, and the message is gone or has changed since: its record in " + work +
                  " will be cleared by the next run of Ostrel or Tamsel, with what that run left." + since);
      continue;
    }
    report.Note(RunOf(record.program, record.messagePath) +
                " was cut short; the message waits to be run again, and that run finishes the job, once." +
                since);
    // Attached only under a record whose message is still there; the report can't tell whether the
    // run holding the station is this record's.
    if (stationHeld) report.Detail("A run holds the station now: if it is this one, it is still at work.");
  }
  // For example, 1 gives "1 file in … was left … nothing uses it … clears it", and 3 gives "3
  // files … were … them".
  if (look.otherFiles > 0)
    report.Note(Format("%d file%s in %s %s left by runs that ended: nothing uses %s, and the next run of "
                       "Ostrel or Tamsel clears %s.",
                       look.otherFiles, look.otherFiles == 1 ? "" : "s", work.c_str(),
                       look.otherFiles == 1 ? "was" : "were", look.otherFiles == 1 ? "it" : "them",
                       look.otherFiles == 1 ? "it" : "them"));
  // Skipped when the count is zero, like the note above; these files are reported but not counted
  // as leftovers of runs.
  if (look.foreignFiles > 0)
    report.Note(Format("%d file%s in %s %s not made by Ostrel or Tamsel: the runs leave %s alone.",
                       look.foreignFiles, look.foreignFiles == 1 ? "" : "s", work.c_str(),
                       look.foreignFiles == 1 ? "was" : "were", look.foreignFiles == 1 ? "it" : "them"));
}
