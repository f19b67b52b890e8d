#pragma once
// The question before the launcher gives up: the confirmation dialog with
// the resource library's text and title.
#include <windows.h>

namespace launcher {

// True only when the user confirms with OK. The question is modal to `owner`.
bool ConfirmCancel(HWND owner);

}  // namespace launcher
