#pragma once
// The window messages that workers and the server session send to the
// progress dialog. Every WMU_ id of the client lives here.
#include <windows.h>

namespace transfer {

// wParam: the kind below; lParam: the text (kinds 0 and 2), valid until handled.
constexpr UINT WMU_STATUS_TEXT = WM_USER + 1;
constexpr UINT WMU_DONE = WM_USER + 2;
constexpr UINT WMU_FAILED = WM_USER + 3;
// lParam: the connected ServerSession, handed to the dialog's caller.
constexpr UINT WMU_CONNECTED = WM_USER + 4;
constexpr UINT WMU_CANCELLED = WM_USER + 5;
constexpr UINT WMU_RETRY_CONNECT = WM_USER + 6;
// lParam: the local file handle the worker is about to write (sent, not posted).
constexpr UINT WMU_TRACK_FILE = WM_USER + 10;
constexpr UINT WMU_STOPPED = WM_USER + 12;
// wParam: amount (bytes, or files in the copy mode); lParam: the step kind below.
constexpr UINT WMU_PROGRESS = WM_USER + 15;

// Kinds of WMU_STATUS_TEXT.
constexpr WPARAM kSessionStatusText = 0;  // shown only until file names start
constexpr WPARAM kFileNamesFollow = 1;    // from now on session texts are not shown
constexpr WPARAM kFileNameText = 2;       // the file being fetched or copied

// Step kinds of WMU_PROGRESS.
constexpr LPARAM kStepAdvance = -1;  // amount done
constexpr LPARAM kStepNewFile = 0;   // a new file starts
constexpr LPARAM kStepRetry = 1;     // the same file again: roll the bar back

}  // namespace transfer
