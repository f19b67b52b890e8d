#pragma once
// Drives real dialogs in tests. The dialog runs modally on the test's own
// thread; a script runs on a second thread and works the dialog the way a
// user would, through window messages to controls found by their numbers.
// When the script is done (or fails) every window still open on the dialog
// thread is closed, so a failing test cannot hang.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win32/handles.h"

namespace dialog_testing {

// Without a window manager on the test display, Wine waits two seconds for
// each managed window to be withdrawn. Our test programs ask Wine, for
// themselves only, to leave their windows unmanaged; Wine reads this when the
// first window is made, so it is done before main.
inline bool UseUnmanagedWindows() {
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path, n);
  program = program.substr(program.find_last_of('\\') + 1);
  std::string key = "Software\\Wine\\AppDefaults\\" + program + "\\X11 Driver";
  win32::RegKey handle;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        handle.put(), nullptr) != ERROR_SUCCESS)
    return false;
  return ::RegSetValueExA(handle.get(), "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"),
                          2) == ERROR_SUCCESS;
}
inline const bool unmanagedWindows = UseUnmanagedWindows();

class Driver {
 public:
  Driver() : uiThread_(::GetCurrentThreadId()) {}

  // Runs show() here and script(*this) on a second thread; returns show()'s
  // result.
  template <typename Show>
  INT_PTR Run(Show show, const std::function<void(Driver&)>& script) {
    std::atomic<bool> shown{false};
    std::thread helper([&] {
      script(*this);
      // Whatever the script left open is closed, repeatedly, until show() returns.
      for (int i = 0; i < 400 && !shown; ++i) {
        for (HWND window : Windows()) ::PostMessageA(window, WM_CLOSE, 0, 0);
        ::Sleep(25);
      }
    });
    INT_PTR result = show();
    shown = true;
    helper.join();
    return result;
  }

  // Visible top-level dialogs of the dialog thread, newest first.
  std::vector<HWND> Windows() const {
    std::vector<HWND> found;
    ::EnumThreadWindows(uiThread_, &CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  // Waits for a dialog that has the control `id` and is not `except`.
  HWND WaitForDialog(int id, HWND except = nullptr, int timeoutMs = 5000) const {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      for (HWND window : Windows())
        if (window != except && ::GetDlgItem(window, id)) {
          ::Sleep(50);  // let the initialisation finish its own messages
          return window;
        }
      ::Sleep(20);
    }
    return nullptr;
  }

  // Waits for a message box (its text control is 0xFFFF) other than `except`.
  HWND WaitForMessageBox(HWND except = nullptr, int timeoutMs = 5000) const {
    return WaitForDialog(0xFFFF, except, timeoutMs);
  }

  static bool WaitClosed(HWND window, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      if (!::IsWindow(window) || !::IsWindowVisible(window)) return true;
      ::Sleep(20);
    }
    return false;
  }

  // Waits until `reached` says yes; false when it still says no after the
  // timeout. For what a dialog does in its own time: checks read the state
  // they expect once it is there, however busy the machine.
  static bool WaitFor(const std::function<bool()>& reached, int timeoutMs = 10000) {
    const DWORD start = ::GetTickCount();
    while (!reached()) {
      if (static_cast<int>(::GetTickCount() - start) > timeoutMs) return false;
      ::Sleep(20);
    }
    return true;
  }

  // A click, queued like the user's own: handlers may open further dialogs.
  static void Click(HWND dialog, int id) {
    ::PostMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    Settle(dialog);
  }
  // Types a text into a control (the control reports the change at once).
  static void Type(HWND dialog, int id, const std::string& text) {
    ::SendMessageA(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Settle(dialog);
  }
  // Moves the focus as the Tab key would.
  static void Focus(HWND dialog, int id) {
    ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, id)), TRUE);
    Settle(dialog);
  }
  // A key press, sent to the control that has the focus in `dialog`.
  static void Key(HWND dialog, UINT key) {
    HWND target = FocusOf(dialog);
    UINT scan = ::MapVirtualKeyA(key, 0);
    ::PostMessageA(target, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageA(target, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
    Settle(dialog);
  }
  // A key press through the system's input queue, as from the keyboard: the
  // dialog comes to the foreground first. Needed for keys that the system
  // itself turns into messages (F1 into WM_HELP).
  static void Press(HWND dialog, UINT key) {
    ::SetForegroundWindow(dialog);
    Settle(dialog);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = static_cast<WORD>(key);
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, input, sizeof input[0]);
    Settle(dialog);
    ::Sleep(100);
    Settle(dialog);
  }
  static void Close(HWND dialog) {
    ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    Settle(dialog);
  }
  static std::string Text(HWND dialog, int id) {
    char text[1024] = {};
    ::SendMessageA(::GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::string Title(HWND dialog) {
    char text[512] = {};
    ::SendMessageA(dialog, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)); }
  static bool Checked(HWND dialog, int id) {
    return ::SendMessageA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  // The control of `dialog` that has the keyboard focus.
  static HWND FocusOf(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info);
    return info.hwndFocus && ::IsChild(dialog, info.hwndFocus) ? info.hwndFocus : dialog;
  }
  // Returns once the dialog's thread has dispatched what was posted to it
  // before. A sent message overtakes posted ones (it is handled as soon as
  // the thread looks at its queue), so one send proves little; the second is
  // handled only at the thread's next look, after the posted message that
  // came first has been dispatched (or inside a loop its handler opened).
  // Each send waits as long as the thread takes to get to it (on a loaded
  // machine that can be seconds), not a fixed time: one that gave up early
  // would let the caller read the dialog before the input reached it. Only
  // a window that is gone, or a thread stuck for half a minute, ends it.
  static void Settle(HWND dialog) {
    DWORD_PTR ignored;
    for (int i = 0; i < 2; ++i)
      ::SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
    ::Sleep(30);
  }

 private:
  static BOOL CALLBACK CollectDialog(HWND window, LPARAM list) {
    char name[32] = {};
    ::GetClassNameA(window, name, sizeof name);
    if (::IsWindowVisible(window) && std::string(name) == "#32770")
      reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
  }

  DWORD uiThread_;
};

// Records the help calls that reach a window of class "MS_WINHELP", the way
// WinHelpA talks to a running help engine. The window lives on the thread
// that creates it; that thread must pump messages (a modal dialog does).
class WinHelpCapture {
 public:
  struct Call {
    UINT command;
    LONG data;
    std::string file;
  };

  WinHelpCapture() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MS_WINHELP";
    ::RegisterClassA(&windowClass);
    window_ = ::CreateWindowA("MS_WINHELP", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~WinHelpCapture() { ::DestroyWindow(window_); }
  WinHelpCapture(const WinHelpCapture&) = delete;
  WinHelpCapture& operator=(const WinHelpCapture&) = delete;

  const std::vector<Call>& Calls() const { return calls_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
      auto* self = reinterpret_cast<WinHelpCapture*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (self && data->dwData == 0x0A1DE505 && data->cbData >= 16) {
        // {WORD size; WORD command; LONG data; LONG reserved; WORD ofsFilename; WORD ofsData}
        const auto* bytes = static_cast<const BYTE*>(data->lpData);
        Call call{};
        call.command = *reinterpret_cast<const WORD*>(bytes + 2);
        call.data = *reinterpret_cast<const LONG*>(bytes + 4);
        WORD fileOffset = *reinterpret_cast<const WORD*>(bytes + 12);
        if (fileOffset && fileOffset < data->cbData)
          call.file = reinterpret_cast<const char*>(bytes + fileOffset);
        self->calls_.push_back(call);
      }
      return TRUE;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  std::vector<Call> calls_;
};

// Records every help call our help layer makes, including the per-control
// form that Wine's WinHelpA drops. Install one per test.
struct HelpRecord {
  HWND window;
  std::string file;
  UINT command;
  ULONG_PTR data;
  std::vector<DWORD> map;  // the help map, for HELP_WM_HELP and HELP_CONTEXTMENU
};

inline std::vector<HelpRecord>& RecordedHelp() {
  static std::vector<HelpRecord> calls;
  return calls;
}

inline BOOL WINAPI RecordHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  HelpRecord record{window, file ? file : "", command, data, {}};
  if (command == HELP_WM_HELP || command == HELP_CONTEXTMENU) {
    for (const DWORD* p = reinterpret_cast<const DWORD*>(data); p[0] || p[1]; p += 2) {
      record.map.push_back(p[0]);
      record.map.push_back(p[1]);
    }
  }
  RecordedHelp().push_back(record);
  return TRUE;
}

}  // namespace dialog_testing
