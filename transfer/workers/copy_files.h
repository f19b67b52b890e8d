#pragma once
// Mode 5 of the progress dialog: copies a list of files from a source folder
// into a destination folder, replacing read-only copies.
#include "transfer/worker_link.h"
#include "transfer/worker_params.h"

namespace transfer {

// Per file: WMU_STATUS_TEXT kind 2 with the source path and WMU_PROGRESS
// (file number, advance). A full disk asks the user, and Retry copies the
// same file again. Ends with WMU_DONE, or WMU_CANCELLED when the user
// cancels at the disk-full prompt or after the first other copy error (a
// message box with the system's text and caption 1059). A name that is not
// a safe relative path is refused like a failed copy.
void CopyFiles(const CopyParams& params, WorkerLink& link);

}  // namespace transfer
