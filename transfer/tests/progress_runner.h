#pragma once
// Runs a progress dialog on the test's thread while a script works it from a
// second thread, the way a user would: through its windows and control ids.
// Whatever the script leaves open is ended afterwards (the progress dialog
// cancelled and the cancel confirmed, every other window closed), so that a
// failing test cannot hang.
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "transfer/progress_dialog.h"
#include "transfer/tests/progress_test_support.h"

namespace transfer_testing {

void EndLeftoverWindows();

inline INT_PTR ShowDriven(transfer::ProgressDialog& dialog, const std::function<void()>& script) {
  std::atomic<bool> shown{false};
  std::thread helper([&] {
    if (script) script();
    // The worker gets its time to end the dialog by itself.
    for (int i = 0; i < 600 && !shown; ++i) ::Sleep(50);
    for (int i = 0; i < 400 && !shown; ++i) {
      EndLeftoverWindows();
      ::Sleep(50);
    }
  });
  INT_PTR result = dialog.DoModal();
  shown = true;
  helper.join();
  return result;
}

// A click on a control of a window of any thread, queued like the user's own.
inline void Click(HWND window, int id) {
  ::PostMessageA(::GetDlgItem(window, id), BM_CLICK, 0, 0);
}

// Escape pressed in the dialog.
inline void PressEscape(HWND dialog) {
  ::PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 1);
  ::PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, 1 | (3u << 30));
}

// Waits until the window has gone (or is hidden).
inline bool WaitGone(HWND window, DWORD timeoutMs = 10000) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
    if (!::IsWindow(window) || !::IsWindowVisible(window)) return true;
    ::Sleep(20);
  }
  return false;
}

}  // namespace transfer_testing
