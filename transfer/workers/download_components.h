#pragma once
// Mode 2 of the progress dialog: every file of the download queue fetched
// into the download folder and checked against the catalogue there
// (VerifyFileCrc); 4 attempts per file, then the user chooses between stop,
// retry (reconnecting first when the transfer itself failed) and cancel.
#include "transfer/worker_link.h"
#include "transfer/worker_params.h"

namespace transfer {

constexpr int kComponentAttempts = 4;

// Ends with WMU_DONE (the queue is empty), WMU_STOPPED (the queue holds the
// failed file and all after it) or WMU_CANCELLED. A queue entry that is not
// a safe relative path is never fetched: it fails its check at once.
void DownloadComponents(const DownloadParams& params, WorkerLink& link);

}  // namespace transfer
