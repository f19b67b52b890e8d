/*
 * Picks the retry prompt's texts from the system's cause code, and wraps the disk-full dialog in a
 * RetryPrompt closure that keeps the owner window and asks the dialog anew on each call.
 */
#include "install/retry_prompt.h"

#include "dialogs/prompt_dialogs.h"
#include "resources/ids.h"
#include "transfer/error_report.h"
#include "win32/placeholders.h"
#include "win32/resources.h"

namespace install {

RetryPromptTexts RetryPromptTextsFor(DWORD cause) {
  // Only the two disk-full codes get the fixed texts; any other code, such as
  // ERROR_SHARING_VIOLATION, gets the expansion-failed texts with the system's message filled in.
  if (cause == ERROR_DISK_FULL || cause == ERROR_HANDLE_DISK_FULL)
    return {win32::LoadResString(IDS_DISK_FULL_TEXT), win32::LoadResString(IDS_DISK_FULL_TITLE)};
  // A translation is never taken as a printf format.
  return {win32::FillPlaceholders(win32::LoadResString(IDS_EXPAND_FAILED_TEXT),
                                  {transfer::ErrorReport::SystemErrorText(cause)}),
          win32::LoadResString(IDS_EXPAND_FAILED_TITLE)};
}

RetryPrompt DiskFullRetryPrompt(HWND owner) {
  return [owner](DWORD cause) {
    RetryPromptTexts texts = RetryPromptTextsFor(cause);
    dialogs::DiskFullDialog prompt(texts.text, texts.title, owner);
    // Only causes other than a full disk set QuietPrompt::RetryAfterError.
    if (cause != ERROR_DISK_FULL && cause != ERROR_HANDLE_DISK_FULL)
      prompt.quietPrompt = dialogs::QuietPrompt::RetryAfterError;
    INT_PTR answer = prompt.DoModal();
    return answer != IDCANCEL && answer != -1;
  };
}

}  // namespace install
