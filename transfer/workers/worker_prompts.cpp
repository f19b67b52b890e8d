#include "transfer/workers/worker_prompts.h"

#include "dialogs/prompt_dialogs.h"
#include "resources/ids.h"
#include "win32/handles.h"
#include "win32/resources.h"

namespace transfer {

DiskFullAnswer AskDiskFull(WorkerLink& link) {
  dialogs::DiskFullDialog prompt(win32::LoadResString(IDS_DISK_FULL_TEXT),
                                 win32::LoadResString(IDS_DISK_FULL_TITLE), link.Dialog());
  INT_PTR answer = prompt.DoModal();
  return answer == IDCANCEL || answer == -1 ? DiskFullAnswer::Cancel : DiskFullAnswer::Retry;
}

bool ConfirmCancel(WorkerLink& link) {
  dialogs::ConfirmDialog confirm(win32::LoadResString(IDS_CANCEL_CONFIRM_TEXT),
                                 win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE), link.Dialog());
  return confirm.DoModal() == IDOK;
}

std::string SystemMessage(DWORD errorCode) {
  char* message = nullptr;
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             nullptr, errorCode, 0x400, reinterpret_cast<char*>(&message), 0,
                             nullptr);
  win32::LocalMem owner(message);
  return (n > 0 && message) ? std::string(message, n) : std::string();
}

}  // namespace transfer
