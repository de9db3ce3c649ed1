// Ostrel on the host's own system: a GUI program the host starts as
// `ostrel.exe <message path> <next id>`. The whole job runs while the status
// window is being created; the quit message posted after it ends the loop.
// `ostrel.exe /check` shows the station check's report instead.
#include <windows.h>

#include <string>

#include "common/station_check/win32_check_main.h"
#include "ostrel/check/ostrel_check.h"
#include "ostrel/run/program_entry.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_window.h"

namespace {

const char kClassName[] = "OstrelServerWindow";

struct OstrelRun {
  Win32Platform* platform;
  std::string commandLine;
};

LRESULT CALLBACK OstrelWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      DefWindowProcA(window, message, wParam, lParam);
      OstrelRun* run = CreationData<OstrelRun>(lParam);
      run->platform->SetStatusWindow(window);
      RunOstrelDriver(*run->platform, run->commandLine);
      PostQuitMessage(0);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  if (!RegisterServerWindowClass(instance, kClassName, OstrelWindowProcedure)) return 0;
  Win32Platform platform;
  OstrelRun run{&platform, commandLine ? commandLine : ""};
  if (IsCheckCommand(run.commandLine)) return CheckMain(instance, platform, "Ostrel", CheckOstrelStation);
  if (run.commandLine.empty()) {
    ShowOstrelVersion(platform);
    PostQuitMessage(0);
    return RunMessageLoop();
  }
  HWND window = CreateStatusWindow(instance, kClassName, "Ostrel Server", &run);
  // Without a window no quit message was posted: the loop would never end.
  if (!window) return 0;
  ShowStatusWindow(window);
  return RunMessageLoop();
}
