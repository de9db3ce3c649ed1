// Tamsel on the host's own system: a GUI program the host starts as
// `tamsel.exe <bulletin path> <next id>`. It shows its status window and
// does its whole job on the first tick of a 100 ms timer; the quit message
// posted after it ends the loop. `tamsel.exe /check` shows the station
// check's report instead.
#include <windows.h>

#include "common/entry/win32_main.h"
#include "platform/win32/win32_window.h"
#include "tamsel/check/tamsel_check.h"
#include "tamsel/program_entry.h"

namespace {

constexpr UINT_PTR kTimer = 1;

ServerWindowRun* program = nullptr;

// The first tick's work: the driver, then the quit message.
void Tick(HWND window) {
  KillTimer(window, kTimer);
  if (program) RunTamselDriver(*program->platform, program->commandLine);
  program = nullptr;  // one tick does the work; a late one finds nothing to do
  PostQuitMessage(0);
}

LRESULT CALLBACK TamselWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return ServerWindowDefault(window, message, wParam, lParam);
  Tick(window);
  return 0;
}

// Once the status window is shown: the timer whose first tick does the work.
void StartTimer(HWND window, ServerWindowRun& run) {
  program = &run;
  StartTickOrWorkNow([window] { return SetTimer(window, kTimer, 100, nullptr) != 0; },
                     [window] { Tick(window); });
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return ServerWinMain(instance, commandLine,
                       {"TamselServerWindow", TamselWindowProcedure, "Tamsel Server", "Tamsel", ShowTamselVersion,
                        CheckTamselStation, StartTimer});
}
