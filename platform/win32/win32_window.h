// The servers' windows: the class they register, the small status window
// whose title shows the status labels, and the message loop. Ostrel runs
// its whole job while its status window is being created; Tamsel drives
// its job from a timer on the same window.
#pragma once

#include <windows.h>

#include <string>

// Registers a window class with the standard application icon, the arrow
// cursor, a white background and no menu. False when the system refused.
bool RegisterServerWindowClass(HINSTANCE instance, const char* className, WNDPROC procedure);

// The status window: an overlapped window (caption, system menu, sizing
// border, minimise and maximise boxes) 200 pixels wide and 0 high, at
// x = 5 and 30 pixels above the bottom of the screen. `creationData`
// reaches the window procedure in CREATESTRUCT::lpCreateParams.
HWND CreateStatusWindow(HINSTANCE instance, const char* className, const std::string& title,
                        void* creationData);

// Shows the window without taking the focus from the host and paints it.
void ShowStatusWindow(HWND window);

// Dispatches messages until the quit message; returns its exit code.
int RunMessageLoop();

// The data handed to CreateStatusWindow, inside WM_CREATE.
template <typename T>
T* CreationData(LPARAM lParam) {
  return static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
}
