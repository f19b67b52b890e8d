/*
 * Chooses the owner window for message boxes and shows them. CurrentOwnerWindow prefers the
 * thread's active window and otherwise takes the first suitable top-level window it enumerates.
 * SystemMessage fetches the system's text for an error code.
 */
#include "win32/message_box.h"

#include "win32/dialog.h"
#include "win32/handles.h"

namespace win32 {
namespace {

// Returning FALSE ends the enumeration at the first visible, enabled window without a parent,
// which is written through `found`.
BOOL CALLBACK FirstUsableWindow(HWND window, LPARAM found) noexcept {
  if (::IsWindowVisible(window) && ::IsWindowEnabled(window) && !::GetParent(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND CurrentOwnerWindow() {
  if (HWND active = ::GetActiveWindow()) return active;
  HWND found = nullptr;
  // Enumerated from the top of the z-order down.
  ::EnumThreadWindows(::GetCurrentThreadId(), &FirstUsableWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

int ShowMessageBox(const std::string& text, const std::string& caption, UINT style, HWND owner) {
  // ERROR_CANCELLED with 0 lets callers treat a suppressed box like a failed one.
  if (WindowlessDialogs()) {
    ::SetLastError(ERROR_CANCELLED);
    return 0;
  }
  return ::MessageBoxA(owner ? owner : CurrentOwnerWindow(), text.c_str(), caption.c_str(), style);
}

std::string SystemMessage(DWORD errorCode) {
  char* message = nullptr;
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             nullptr, errorCode, 0x400, reinterpret_cast<char*>(&message), 0,
                             nullptr);
  // The buffer FormatMessageA allocated is owned from here, even when n is 0; the text is copied
  // out before it is freed.
  LocalMem owner(message);
  return (n > 0 && message) ? std::string(message, n) : std::string();
}

}  // namespace win32
