#pragma once
// Test support: finding and answering the windows a program under test shows.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// The first visible top-level window with this title (of any process), or
// null after the timeout.
HWND WaitForWindow(const std::string& title, DWORD timeoutMs = 10000);

// The visible dialogs (window class "#32770") of a process, topmost first.
std::vector<HWND> ProcessDialogs(DWORD processId);

// The first visible dialog of the process that has the control `id`, lacks
// the control `without` (when not 0) and is not `except`; null when none.
HWND FindProcessDialog(DWORD processId, int id, HWND except = nullptr, int without = 0);

// FindProcessDialog until it finds one, then a moment for the dialog to
// handle what its initialisation posted. Null after the timeout, or as soon
// as `keepWaiting` (when given) says there is no point: its program ended.
HWND WaitForProcessDialog(DWORD processId, int id, HWND except = nullptr, int without = 0,
                          DWORD timeoutMs = 10000,
                          const std::function<bool()>& keepWaiting = nullptr);

// The message text of a standard message box.
std::string MessageBoxText(HWND box);

// Waits on its own thread for a window with the title and hands it to the
// action (which answers it, for instance by clicking a button). Joins on
// destruction; Found() tells whether the window came.
class WindowAnswerer {
 public:
  WindowAnswerer(std::string title, std::function<void(HWND)> action, DWORD timeoutMs = 10000);
  ~WindowAnswerer();
  WindowAnswerer(const WindowAnswerer&) = delete;
  WindowAnswerer& operator=(const WindowAnswerer&) = delete;
  bool Found();

 private:
  // Declared before the thread: members are made in this order, and the
  // thread may report the window as soon as it starts.
  std::atomic<bool> found_{false};
  std::thread thread_;
};

// Clicks a button of a dialog or message box by its control id.
void ClickButton(HWND dialog, int id);

}  // namespace testing_support
