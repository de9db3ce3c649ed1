// Tamsel on the host's own system: a GUI program the host starts as
// `tamsel.exe <bulletin path> <next id>`. It shows its status window and
// does its whole job on the first tick of a 100 ms timer; the quit message
// posted after it ends the loop. `tamsel.exe /check` shows the station
// check's report instead.
#include <windows.h>

#include <string>

#include "common/station_check/win32_check_main.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_window.h"
#include "tamsel/check/tamsel_check.h"
#include "tamsel/program_entry.h"

namespace {

const char kClassName[] = "TamselServerWindow";
constexpr UINT_PTR kTimer = 1;

struct TamselProgram {
  Win32Platform* platform;
  std::string commandLine;
};

TamselProgram* program = nullptr;

// The first tick's work: the driver, then the quit message.
void Tick(HWND window) {
  KillTimer(window, kTimer);
  if (program) RunTamselDriver(*program->platform, program->commandLine);
  program = nullptr;  // one tick does the work; a late one finds nothing to do
  PostQuitMessage(0);
}

LRESULT CALLBACK TamselWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      Tick(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  if (!RegisterServerWindowClass(instance, kClassName, TamselWindowProcedure)) return 0;
  Win32Platform platform;
  TamselProgram run{&platform, commandLine ? commandLine : ""};
  if (IsCheckCommand(run.commandLine)) return CheckMain(instance, platform, "Tamsel", CheckTamselStation);
  if (run.commandLine.empty()) {
    ShowTamselVersion(platform);
    PostQuitMessage(0);
    return RunMessageLoop();
  }
  HWND window = CreateStatusWindow(instance, kClassName, "Tamsel Server", nullptr);
  // Without a window no timer ticks and no quit message comes.
  if (!window) return 0;
  program = &run;
  ShowStatusWindow(window);
  StartTickOrWorkNow([window] { return SetTimer(window, kTimer, 100, nullptr) != 0; },
                     [window] { Tick(window); });
  return RunMessageLoop();
}
