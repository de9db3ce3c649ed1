/*
 * Runs the station check on Windows with the engine library looked for beside the program, then
 * shows the report in a window whose title counts the problems. The exit code is 0 whatever the
 * check found.
 */
#include "common/entry/win32_check_main.h"

#include "common/text_util.h"
#include "platform/win32/report_window.h"

int CheckMain(HINSTANCE instance, Platform& platform, const char* program, const StationCheck& check) {
  CheckedProgram checked;
  checked.engineLibrary = ProgramFolder() + "7plusdll.dll";
  const CheckOutcome outcome = check(platform, checked);
  std::string text = outcome.text;
  if (!outcome.written) text += "\n(The report could not be written into " + outcome.reportPath + ".)\n";
  // The title reads "1 problem" but "0 problems" or "2 problems".
  ShowReportWindow(instance,
                   Format("%s station check: %d %s", program, outcome.problems,
                          outcome.problems == 1 ? "problem" : "problems"),
                   text);
  return 0;
}
