#pragma once
// Mode 4 of the progress dialog: the copy list of the client's own files for
// the folder the user chose (BuildCopyList with the set "ScheduleUpdate"),
// and their folders created there. It cannot be cancelled.
#include "transfer/worker_link.h"
#include "transfer/worker_params.h"

namespace transfer {

// Always ends with WMU_DONE.
void RunScheduleUpdate(const ScheduleParams& params, WorkerLink& link);

}  // namespace transfer
