#pragma once
// Lets a subclassed push button take the Enter key itself, so that Enter
// while the button has the focus does what the button does.
#include <windows.h>

namespace dialogs {

// For OnItemMessage: answers WM_GETDLGCODE so that the dialog manager hands
// the Enter key to the control, and reports the key when it arrives.
inline bool TakeEnterKey(UINT message, WPARAM wParam, LPARAM lParam, bool& handled,
                         LRESULT& result) {
  if (message == WM_GETDLGCODE && lParam) {
    const MSG* pending = reinterpret_cast<const MSG*>(lParam);
    if (pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN) {
      handled = true;
      result = DLGC_WANTMESSAGE | DLGC_BUTTON;
    }
    return false;
  }
  if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_RETURN) {
    handled = true;
    result = 0;
    return message == WM_KEYDOWN;
  }
  return false;
}

}  // namespace dialogs
