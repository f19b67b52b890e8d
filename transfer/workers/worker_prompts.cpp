/*
 * Shows the worker's disk-full and cancel-confirmation prompts, each owned by the link's dialog
 * window, and turns their modal results into the answers the worker acts on.
 */
#include "transfer/workers/worker_prompts.h"

#include "dialogs/prompt_dialogs.h"
#include "resources/ids.h"
#include "win32/resources.h"

namespace transfer {

DiskFullAnswer AskDiskFull(WorkerLink& link) {
  dialogs::DiskFullDialog prompt(win32::LoadResString(IDS_DISK_FULL_TEXT),
                                 win32::LoadResString(IDS_DISK_FULL_TITLE), link.Dialog());
  INT_PTR answer = prompt.DoModal();
  // Any close other than Cancel counts as Retry; -1, a box that could not be shown, joins Cancel.
  if (answer != IDCANCEL && answer != -1) return DiskFullAnswer::Retry;
  // The step ends on it: its caller learns why from the link.
  link.NoteFailure(ERROR_DISK_FULL);
  return DiskFullAnswer::Cancel;
}

bool ConfirmCancel(WorkerLink& link) {
  dialogs::ConfirmDialog confirm(win32::LoadResString(IDS_CANCEL_CONFIRM_TEXT),
                                 win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE), link.Dialog());
  // Only IDOK is yes; -1 from a prompt that could not be shown reads as no.
  return confirm.DoModal() == IDOK;
}

}  // namespace transfer
