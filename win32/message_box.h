#pragma once
// Message boxes that belong to the dialog that is up. A box without an owner
// leaves that dialog working behind it: the user could press its buttons
// while the box waits, and the box can fall behind it.
#include <windows.h>

#include <string>

namespace win32 {

// The window of the calling thread that a box should belong to: its active
// window, else its topmost visible and enabled top-level window; null when
// the thread shows none.
HWND CurrentOwnerWindow();

// MessageBoxA with `owner`, or with CurrentOwnerWindow() when owner is null.
// While dialogs are windowless (win32/dialog.h) no box is shown: 0, as for a
// box that could not be made.
int ShowMessageBox(const std::string& text, const std::string& caption, UINT style,
                   HWND owner = nullptr);

// The system's own text for an error code (FormatMessageA, language
// neutral), without the code; empty when it has none.
std::string SystemMessage(DWORD errorCode);

}  // namespace win32
