#include "platform/win32/report_window.h"

#include "platform/win32/win32_window.h"

namespace {

const char kClassName[] = "KestrumServerReport";
constexpr int kTextBox = 1;

LRESULT CALLBACK ReportWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const char* text = CreationData<const char>(lParam);
      HWND box = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", text,
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                     ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                 0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTextBox),
                                 reinterpret_cast<CREATESTRUCTA*>(lParam)->hInstance, nullptr);
      if (!box) return -1;
      SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), TRUE);
      return 0;
    }
    case WM_SIZE:
      MoveWindow(GetDlgItem(window, kTextBox), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

bool ShowReportWindow(HINSTANCE instance, const std::string& title, const std::string& text) {
  if (!RegisterServerWindowClass(instance, kClassName, ReportWindowProcedure)) return false;
  std::string shown;  // the text box breaks lines at CR LF only
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  const int width = 720, height = 540;
  HWND window = CreateWindowA(kClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                              (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                              nullptr, instance, const_cast<char*>(shown.c_str()));
  if (!window) return false;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  RunMessageLoop();
  return true;
}

std::string ProgramFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of("\\/") + 1);
}
