#pragma once
// The two logs in the log folder: webcopy.log, the copy log rebuilt at every
// start, and quorvex.log, the event log, kept to a bounded size.
#include <windows.h>

#include <cstdint>
#include <string>

#include "env/folders.h"
#include "env/run_environment.h"

// The system's event-log API is not used here; its macro would rename ours.
#ifdef OpenEventLog
#undef OpenEventLog
#endif

namespace env {

// An event log that has grown past this at a start becomes kOlderEventLog
// (replacing the one before), and a new one begins: one older copy is kept.
// "quorvex.old" keeps an 8.3 name, and "*.log" names the current log alone.
constexpr uint64_t kEventLogLimit = 1024 * 1024;
constexpr const char* kEventLogName = "quorvex.log";
constexpr const char* kOlderEventLog = "quorvex.old";

// Both in `folder` (ending in "\"; empty: no logs), or in the log folder of
// `rule` (ChooseLogFolder).

// Stores the path of webcopy.log in the record and recreates the file empty.
void OpenCopyLog(RunEnvironment& environment, const std::string& folder);
void OpenCopyLog(RunEnvironment& environment, FolderRule rule = RunFolderRule());

// Stores the path of quorvex.log in the record, passes it on to
// kOlderEventLog when it is past kEventLogLimit, creates it if it is missing
// and appends this start's dated header line. `readable`: the log gets its
// own access list (win32::LogFileSddl), which lets users read it in a
// folder they may not enter; put on an existing log too.
void OpenEventLog(RunEnvironment& environment, const std::string& folder, bool readable);
void OpenEventLog(RunEnvironment& environment, FolderRule rule = RunFolderRule());

// A dated header and one "caption : detail" line appended to the event log
// in `folder`, and nothing else: for a start that ends before it may touch
// the logs (another start is running and may be writing them).
void AppendToEventLog(const std::string& folder, const std::string& caption,
                      const std::string& detail);

}  // namespace env
