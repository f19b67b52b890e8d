#pragma once
// The two logs in the log folder: webcopy.log, the copy log rebuilt at every
// start, and quorvex.log, the event log that only grows.
#include <windows.h>

#include "env/folders.h"
#include "env/run_environment.h"

// The system's event-log API is not used here; its macro would rename ours.
#ifdef OpenEventLog
#undef OpenEventLog
#endif

namespace env {

// Both in the log folder of `rule` (ChooseLogFolder).

// Stores the path of webcopy.log in the record and recreates the file empty.
void OpenCopyLog(RunEnvironment& environment, FolderRule rule = RunFolderRule());

// Stores the path of quorvex.log in the record, creates the file if it is
// missing and appends this start's dated header line.
void OpenEventLog(RunEnvironment& environment, FolderRule rule = RunFolderRule());

}  // namespace env
