#include "testing/windows.h"

namespace testing_support {

namespace {
struct Search {
  const std::string* title;
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!::IsWindowVisible(window)) return TRUE;
  if (WindowText(window) == *search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND WaitForWindow(const std::string& title, DWORD timeoutMs) {
  DWORD start = ::GetTickCount();
  for (;;) {
    Search search{&title, nullptr};
    ::EnumWindows(&MatchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (::GetTickCount() - start > timeoutMs) return nullptr;
    ::Sleep(20);
  }
}

std::string WindowText(HWND window) {
  char buffer[4096];
  int n = ::GetWindowTextA(window, buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? n : 0);
}

std::string MessageBoxText(HWND box) {
  // The message of a standard message box is its static control 0xFFFF.
  return WindowText(::GetDlgItem(box, 0xFFFF));
}

WindowAnswerer::WindowAnswerer(std::string title, std::function<void(HWND)> action,
                               DWORD timeoutMs)
    : thread_([this, title = std::move(title), action = std::move(action), timeoutMs] {
        HWND window = WaitForWindow(title, timeoutMs);
        if (!window) return;
        found_ = true;
        action(window);
      }) {}

WindowAnswerer::~WindowAnswerer() {
  if (thread_.joinable()) thread_.join();
}

bool WindowAnswerer::Found() {
  if (thread_.joinable()) thread_.join();
  return found_;
}

void ClickButton(HWND dialog, int id) {
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

}  // namespace testing_support
