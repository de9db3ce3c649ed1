#include "platform/win32/report_window.h"

#include <algorithm>

#include "platform/win32/win32_window.h"

namespace {

const char kClassName[] = "KestrumServerReport";
constexpr int kTextBox = 1;
constexpr int kInnerMargin = 8;  // the box's edges and its own margins, in pixels

// What the window shows: the text with CR LF line ends, and the box's
// original window procedure under the one that closes it on a key.
struct ReportText {
  std::string shown;
  WNDPROC boxProcedure = nullptr;
};

ReportText* TextOf(HWND window) {
  return reinterpret_cast<ReportText*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Escape and Enter close the report, as they close a message box.
bool IsClosingKey(WPARAM key) { return key == VK_ESCAPE || key == VK_RETURN; }

LRESULT CALLBACK TextBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = GetParent(box);
  if (message == WM_KEYDOWN && IsClosingKey(wParam)) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;  // no beep
  return CallWindowProcA(TextOf(window)->boxProcedure, box, message, wParam, lParam);
}

// Scroll bars only where the text does not fit: its longest line and its
// number of lines in the box's fixed-pitch font, against the window's
// inside.
DWORD ScrollBarsNeeded(HWND window, const std::string& shown, int width, int height) {
  std::size_t lines = 1, longest = 0, column = 0;
  for (char c : shown) {
    if (c == '\n') {
      ++lines;
      column = 0;
    } else if (c != '\r') {
      longest = std::max(longest, ++column);
    }
  }
  TEXTMETRICA metrics{};
  HDC context = GetDC(window);
  HGDIOBJ before = SelectObject(context, GetStockObject(ANSI_FIXED_FONT));
  GetTextMetricsA(context, &metrics);
  SelectObject(context, before);
  ReleaseDC(window, context);
  const long textWidth = static_cast<long>(longest) * metrics.tmAveCharWidth;
  const long textHeight = static_cast<long>(lines) * metrics.tmHeight;
  width -= kInnerMargin;
  height -= kInnerMargin;
  bool vertical = textHeight > height;
  const bool horizontal = textWidth > width - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  if (horizontal && !vertical) vertical = textHeight > height - GetSystemMetrics(SM_CYHSCROLL);
  return (vertical ? WS_VSCROLL : 0) | (horizontal ? WS_HSCROLL : 0);
}

// The read-only box with the text, made anew when the scroll bars it needs
// change (an edit box keeps the ones it was made with).
void FitTextBox(HWND window, int width, int height) {
  ReportText* text = TextOf(window);
  if (!text) return;
  const DWORD bars = ScrollBarsNeeded(window, text->shown, width, height);
  HWND box = GetDlgItem(window, kTextBox);
  if (!box || (static_cast<DWORD>(GetWindowLongPtrA(box, GWL_STYLE)) & (WS_VSCROLL | WS_HSCROLL)) != bars) {
    const bool hadFocus = box && GetFocus() == box;
    if (box) DestroyWindow(box);
    box = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", text->shown.c_str(),
                          WS_CHILD | WS_VISIBLE | bars | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                              ES_AUTOHSCROLL,
                          0, 0, width, height, window, reinterpret_cast<HMENU>(kTextBox),
                          reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
    if (!box) return;
    SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), TRUE);
    text->boxProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextBoxProcedure)));
    if (hadFocus || GetActiveWindow() == window) SetFocus(box);
  }
  MoveWindow(box, 0, 0, width, height, TRUE);
}

LRESULT CALLBACK ReportWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(CreationData<ReportText>(lParam)));
      return 0;
    case WM_SIZE:
      FitTextBox(window, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFOCUS:
      if (HWND box = GetDlgItem(window, kTextBox)) SetFocus(box);
      return 0;
    case WM_KEYDOWN:
      if (IsClosingKey(wParam)) {
        DestroyWindow(window);
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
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
  ReportText report;  // the text box breaks lines at CR LF only
  for (char c : text) {
    if (c == '\n') report.shown += '\r';
    report.shown += c;
  }
  const int width = 720, height = 540;
  HWND window = CreateWindowA(kClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                              (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                              nullptr, instance, &report);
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
