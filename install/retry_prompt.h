#pragma once
// The prompt after a failed expansion or a full disk: retry or give up.
#include <windows.h>

#include <functional>

namespace install {

// True: try again; false: give up.
using RetryPrompt = std::function<bool()>;

// The disk-full dialog (template 141) with string 1035 as its text and
// string 1034 as its title. Only Retry tries again: a dialog that could not
// be shown counts as giving up, or the caller would retry without end.
RetryPrompt DiskFullRetryPrompt(HWND owner = nullptr);

}  // namespace install
