/*
 * Recognises the check command and writes a finished report to its file.
 */
#include "common/station_check/check_outcome.h"

#include "common/complete_file.h"
#include "platform/ascii.h"

bool IsCheckCommand(const std::string& commandLine) {
  // With no blank, find gives npos and substr takes the whole line, so both "/CHECK" and "/check
  // now" match.
  return EqualsIgnoringCase(commandLine.substr(0, commandLine.find(' ')), "/check");
}

CheckOutcome FinishCheck(Platform& platform, const CheckReport& report, const std::string& path) {
  CheckOutcome outcome;
  outcome.text = report.Text();
  outcome.problems = report.Problems();
  outcome.reportPath = path;
  CompleteFile file;
  // The chain stops at the first failing step, so written is true only after open, write and
  // commit all succeeded.
  outcome.written = file.Open(platform, path) && file.Write(outcome.text) &&
                    file.Commit();
  return outcome;
}
