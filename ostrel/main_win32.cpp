// Ostrel on the host's own system: a GUI program the host starts as
// `ostrel.exe <message path> <next id>`. The whole job runs while the status
// window is being created; the quit message posted after it ends the loop.
// `ostrel.exe /check` shows the station check's report instead.
#include <windows.h>

#include "common/entry/win32_main.h"
#include "ostrel/check/ostrel_check.h"
#include "ostrel/run/program_entry.h"
#include "platform/win32/win32_window.h"

namespace {

LRESULT CALLBACK OstrelWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CREATE) return ServerWindowDefault(window, message, wParam, lParam);
  DefWindowProcA(window, message, wParam, lParam);
  ServerWindowRun* run = CreationData<ServerWindowRun>(lParam);
  run->platform->SetStatusWindow(window);
  RunOstrelDriver(*run->platform, run->commandLine);
  PostQuitMessage(0);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return ServerWinMain(instance, commandLine,
                       {"OstrelServerWindow", OstrelWindowProcedure, "Ostrel Server", "Ostrel", ShowOstrelVersion,
                        CheckOstrelStation, nullptr});
}
