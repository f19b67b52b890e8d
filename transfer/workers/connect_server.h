#pragma once
// Mode 3 of the progress dialog: connects the run's session; when that
// fails, the user chooses between giving up, trying again and cancelling.
#include "transfer/worker_link.h"
#include "transfer/worker_params.h"

namespace transfer {

// On success WMU_CONNECTED (the session) then WMU_DONE; otherwise WMU_FAILED
// or WMU_CANCELLED (both after Disconnect with the hang-up offer) or
// WMU_RETRY_CONNECT (the session left as it is, for the caller).
void ConnectServer(const ConnectParams& params, WorkerLink& link);

}  // namespace transfer
