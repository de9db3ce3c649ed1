// What WinMain does for either server on the host's own system: "/check"
// shows the station check's report; an empty command line the version box;
// otherwise the status window is made and shown, and the message loop runs
// until the server's work posts the quit message. Where the work runs
// (while the window is created, or on a timer's first tick) is the
// server's own window procedure's business: it finds the run's platform and
// command line in the window's creation data (ServerWindowRun).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/station_check/check_outcome.h"
#include "platform/win32/win32_platform.h"

struct ServerWindowRun {
  Win32Platform* platform;
  std::string commandLine;
};

struct Win32Server {
  const char* className;    // the window class the server registers
  WNDPROC procedure;        // its window procedure
  const char* windowTitle;  // the status window's first title
  const char* checkName;    // the program's name in the check's window
  void (*showVersion)(Platform&);
  StationCheck check;
  // Runs once the status window is shown (a timer's start); may be empty.
  std::function<void(HWND, ServerWindowRun&)> shown;
};

// What both servers' window procedures do with the messages they leave
// alone: a closed window posts the quit message, the rest is the system's.
LRESULT ServerWindowDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int ServerWinMain(HINSTANCE instance, LPSTR commandLine, const Win32Server& server);
