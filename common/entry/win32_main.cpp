/*
 * Starts a server on Windows: registers its window class, then chooses the check, the version box
 * or the status window, and runs the message loop. ServerWindowDefault turns WM_DESTROY into the
 * quit message that ends that loop.
 */
#include "common/entry/win32_main.h"

#include "common/entry/win32_check_main.h"
#include "platform/win32/win32_window.h"

LRESULT ServerWindowDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DESTROY) return DefWindowProcA(window, message, wParam, lParam);
  PostQuitMessage(0);
  return 0;
}

int ServerWinMain(HINSTANCE instance, LPSTR commandLine, const Win32Server& server) {
  if (!RegisterServerWindowClass(instance, server.className, server.procedure)) return 0;
  Win32Platform platform;
  // `run` lives on this frame for the whole message loop, so the address handed to the window as
  // creation data stays valid while the window lives.
  ServerWindowRun run{&platform, commandLine ? commandLine : ""};
  if (IsCheckCommand(run.commandLine)) return CheckMain(instance, platform, server.checkName, server.check);
  if (run.commandLine.empty()) {
    server.showVersion(platform);
    // The quit message is posted before the loop, so the loop ends once the version box's messages
    // are handled.
    PostQuitMessage(0);
    return RunMessageLoop();
  }
  HWND window = CreateStatusWindow(instance, server.className, server.windowTitle, &run);
  // Without a window no quit message was posted: the loop would never end.
  if (!window) return 0;
  ShowStatusWindow(window);
  if (server.shown) server.shown(window, run);
  return RunMessageLoop();
}
