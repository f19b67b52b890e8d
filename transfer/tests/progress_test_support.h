#pragma once
// What the progress dialog tests share: the English resource library, the
// dialogs of this process whatever thread shows them (the workers' prompts
// run on the worker thread), and pictures of a window saved as PNG.
#include <windows.h>

#include <string>

#include "testing/window_picture.h"

namespace transfer_testing {

// Makes the English gelvane.dll of this build the resource module.
void UseEnglishResources();

// A visible dialog of this process that has the control `id` and is not
// `except`; null after the timeout.
HWND WaitForProcessDialog(int id, HWND except = nullptr, DWORD timeoutMs = 10000);
// A message box of this process (its text control is 0xFFFF).
HWND WaitForProcessMessageBox(DWORD timeoutMs = 10000);

// The progress dialog (the dialog with control 1026, the bar) of this process.
HWND WaitForProgressDialog(DWORD timeoutMs = 10000);

// Saves what the screen shows of the window as a PNG file; false on failure.
using testing_support::SaveWindowPng;
// <build>/screenshots/progress/<name>.png as a Windows path; the folder is made.
std::string ScreenshotPath(const std::string& name);

// Text of a control, and of a window.
std::string ControlText(HWND dialog, int id);

// The progress bar's position as shown now, and once the worker has stopped
// moving it: the dialog paints the last of a burst of progress a few tens of
// milliseconds late.
int BarPosition(HWND dialog);
int SettledBarPosition(HWND dialog);

}  // namespace transfer_testing
