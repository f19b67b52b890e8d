/*
 * Finds the windows another program shows, by enumerating top-level windows with a callback. Each
 * search passes a small struct through the LPARAM to collect its result. The wait functions poll
 * every 20 ms and measure elapsed time as an unsigned GetTickCount difference. WindowAnswerer does
 * that waiting on its own thread and records in an atomic flag whether the window came.
 */
#include "testing/windows.h"

#include "win32/dialog.h"

namespace testing_support {

using win32::WindowText;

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
    // Returning FALSE stops EnumWindows at the first match, so the window that comes first in
    // enumeration order wins.
    return FALSE;
  }
  return TRUE;
}

struct DialogsOf {
  DWORD process;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogsOf*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  char name[32] = {};
  ::GetClassNameA(window, name, sizeof name);
  // The 32-char buffer truncates longer class names, which still never equal "#32770".
  if (owner == search->process && ::IsWindowVisible(window) && std::string(name) == "#32770")
    search->found.push_back(window);
  return TRUE;
}
}  // namespace

HWND WaitForWindow(const std::string& title, DWORD timeoutMs) {
  DWORD start = ::GetTickCount();
  for (;;) {
    Search search{&title, nullptr};
    ::EnumWindows(&MatchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    // The unsigned subtraction stays right across a GetTickCount wrap.
    if (::GetTickCount() - start > timeoutMs) return nullptr;
    ::Sleep(20);
  }
}

std::vector<HWND> ProcessDialogs(DWORD processId) {
  DialogsOf search{processId, {}};
  ::EnumWindows(&CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindProcessDialog(DWORD processId, int id, HWND except, int without) {
  for (HWND window : ProcessDialogs(processId)) {
    if (window == except || !::GetDlgItem(window, id)) continue;
    // A without of 0 turns this exclusion off.
    if (without && ::GetDlgItem(window, without)) continue;
    return window;
  }
  return nullptr;
}

HWND WaitForProcessDialog(DWORD processId, int id, HWND except, int without, DWORD timeoutMs,
                          const std::function<bool()>& keepWaiting) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (HWND found = FindProcessDialog(processId, id, except, without)) {
      ::Sleep(100);
      return found;
    }
    // keepWaiting is asked only after a search finds nothing.
    if (::GetTickCount() - start > timeoutMs || (keepWaiting && !keepWaiting())) return nullptr;
    ::Sleep(20);
  }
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
  // Blocks until the thread has found the window and run the action, or has timed out.
  if (thread_.joinable()) thread_.join();
  return found_;
}

// The message is posted, so this returns before the dialog handles the click.
void ClickButton(HWND dialog, int id) {
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

}  // namespace testing_support
