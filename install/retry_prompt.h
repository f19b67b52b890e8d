#pragma once
// The prompt after a failed expansion or a full disk: retry or give up.
#include <windows.h>

#include <functional>
#include <string>

namespace install {

// Asked with the system's code for what went wrong. True: try again;
// false: give up.
using RetryPrompt = std::function<bool(DWORD cause)>;

// What the prompt says about `cause`.
struct RetryPromptTexts {
  std::string text;
  std::string title;
};

// A full disk gets strings 1035 and 1034, as every disk-full prompt of the
// client; any other cause (a file another program holds, one that is not
// there) would be misnamed by them, so it gets strings 1093 and 1092 with
// the system's own message and code.
RetryPromptTexts RetryPromptTextsFor(DWORD cause);

// The disk-full dialog (template 141) with the texts for the cause. Only
// Retry tries again: a dialog that could not be shown counts as giving up,
// or the caller would retry without end.
RetryPrompt DiskFullRetryPrompt(HWND owner = nullptr);

}  // namespace install
