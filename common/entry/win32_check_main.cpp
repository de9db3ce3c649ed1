#include "common/entry/win32_check_main.h"

#include "common/text_util.h"
#include "platform/win32/report_window.h"

int CheckMain(HINSTANCE instance, Platform& platform, const char* program, const StationCheck& check) {
  const CheckOutcome outcome = check(platform, ProgramFolder() + "7plusdll.dll");
  std::string text = outcome.text;
  if (!outcome.written) text += "\n(The report could not be written into " + outcome.reportPath + ".)\n";
  ShowReportWindow(instance,
                   Format("%s station check: %d %s", program, outcome.problems,
                          outcome.problems == 1 ? "problem" : "problems"),
                   text);
  return 0;
}
