#include "install/retry_prompt.h"

#include "dialogs/prompt_dialogs.h"
#include "resources/ids.h"
#include "win32/resources.h"

namespace install {

RetryPrompt DiskFullRetryPrompt(HWND owner) {
  return [owner] {
    dialogs::DiskFullDialog prompt(win32::LoadResString(IDS_DISK_FULL_TEXT),
                                   win32::LoadResString(IDS_DISK_FULL_TITLE), owner);
    INT_PTR answer = prompt.DoModal();
    return answer != IDCANCEL && answer != -1;
  };
}

}  // namespace install
