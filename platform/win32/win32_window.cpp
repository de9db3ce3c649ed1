/*
 * Registers the servers' window class, creates and shows the small status window, and runs the
 * message loop. The class must be registered before CreateStatusWindow names it, and
 * RunMessageLoop returns only once the quit message arrives.
 */
#include "platform/win32/win32_window.h"

bool RegisterServerWindowClass(HINSTANCE instance, const char* className, WNDPROC procedure) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = className;
  return RegisterClassA(&windowClass) != 0;
}

HWND CreateStatusWindow(HINSTANCE instance, const char* className, const std::string& title,
                        void* creationData) {
  // The window's top edge is set from the screen height, so on a screen 1080 pixels high it sits
  // at y = 1050.
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  return CreateWindowA(className, title.c_str(), WS_OVERLAPPEDWINDOW, 5, screenHeight - 30, 200,
                       0, nullptr, nullptr, instance, creationData);
}

void ShowStatusWindow(HWND window) {
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
}

int RunMessageLoop() {
  MSG message{};
  // GetMessageA gives 0 for WM_QUIT and -1 on failure; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // After WM_QUIT, wParam holds the code handed to PostQuitMessage.
  return static_cast<int>(message.wParam);
}
