/*
 * Helpers for the progress dialog tests: they find this process's visible dialogs by a control id
 * whatever thread shows them, read control texts and the bar position, put screenshots under the
 * build folder, and end windows a test leaves open. The message-box and progress-dialog lookups
 * are WaitForProcessDialog with the fixed ids 0xFFFF and 1026. ShowDriven calls EndLeftoverWindows
 * again and again until the modal loop returns.
 */
#include "transfer/tests/progress_test_support.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "resources/ids.h"
#include "testing/english_resources.h"
#include "testing/scratch.h"
#include "testing/windows.h"
#include "transfer/tests/progress_runner.h"
#include "win32/resources.h"

namespace transfer_testing {

void UseEnglishResources() {
  // Loaded once for the process; made the resource module again for each
  // suite, since a suite's end may have left another one.
  static const testing_support::EnglishResources resources;
  win32::SetResourceModule(resources.get());
}

HWND WaitForProcessDialog(int id, HWND except, DWORD timeoutMs) {
  return testing_support::WaitForProcessDialog(::GetCurrentProcessId(), id, except, 0, timeoutMs);
}

HWND WaitForProcessMessageBox(DWORD timeoutMs) { return WaitForProcessDialog(0xFFFF, nullptr, timeoutMs); }

HWND WaitForProgressDialog(DWORD timeoutMs) { return WaitForProcessDialog(1026, nullptr, timeoutMs); }

// Without QV_BUILD the current folder is used. Each level is created in its own call, since
// CreateDirectoryA makes only the last component; a folder that already exists makes the call
// fail, and that failure is ignored.
std::string ScreenshotPath(const std::string& name) {
  const char* build = std::getenv("QV_BUILD");
  std::string folder = testing_support::WinePath(build ? build : ".") + "\\screenshots";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  folder += "\\progress";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + name + ".png";
}

// Texts are cut at 1023 characters; a missing control leaves the zeroed buffer, so the result is
// empty.
std::string ControlText(HWND dialog, int id) {
  char text[1024] = {};
  ::SendMessageA(::GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

int BarPosition(HWND dialog) {
  return static_cast<int>(::SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
}

// Polls every 100 ms for up to 2 s and returns as soon as two reads 100 ms apart agree, or the
// last read at the timeout.
int SettledBarPosition(HWND dialog) {
  int position = BarPosition(dialog);
  for (int waited = 0; waited < 2000; waited += 100) {
    ::Sleep(100);
    const int now = BarPosition(dialog);
    if (now == position) break;
    position = now;
  }
  return position;
}

// Every message is posted, never sent, so a window whose thread is blocked cannot stall the helper
// thread. A window with both the bar and the animation is the progress dialog and gets IDCANCEL.
// The cancel confirmation, matched by its resource title, gets OK so the cancel goes through. Any
// other window gets WM_CLOSE.
void EndLeftoverWindows() {
  const std::vector<HWND> windows = testing_support::ProcessDialogs(::GetCurrentProcessId());
  const std::string confirmTitle = win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE);
  for (HWND window : windows) {
    char title[256] = {};
    ::GetWindowTextA(window, title, sizeof title);
    if (::GetDlgItem(window, IDC_PROGRESS_BAR) && ::GetDlgItem(window, IDC_PROGRESS_ANIMATION))
      ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    else if (confirmTitle == title)
      Click(window, IDOK);
    else
      ::PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

}  // namespace transfer_testing
