#pragma once
// The schedule step of start-up: the first set-up (schedule dialog, the
// client's files placed in the chosen folder, the scheduler registration,
// the Start-menu shortcut) and, at a scheduled start, the decision whether
// the update run goes ahead.
#include <functional>

#include "env/installation_folder.h"
#include "env/start_flags.h"
#include "env/run_environment.h"
#include "schedule/client_files.h"
#include "schedule/policy/machine_policy.h"
#include "schedule/schedule.h"
#include "schedule/schedule_ui.h"

namespace schedule {

struct ScheduleStepServices {
  ScheduleUi* ui = nullptr;                   // null: the client's dialogs
  ClientFilesPlacement* placement = nullptr;  // null: placement without a window
  // Where the installation folder's access lists are read; null: the
  // system's.
  const env::FolderSecuritySource* folderSecurity = nullptr;
  // Called on every Schedule the step makes, before it is used (tests put
  // their clock and doubles in place here).
  std::function<void(Schedule&)> prepare;
  // The machine policy; null: read from the registry (ReadMachinePolicy).
  std::function<policy::MachinePolicy()> policy;
};

// 1 when the update run goes ahead, 0 when the start ends without one. May
// change setUpMode, runUpdate, runSetup, scheduledRun, installMode and
// scheduleUpdateRun. With a machine policy the schedule it registers is the
// machine's task; a start by the interactive task (/S) on a computer that
// has received the policy since re-registers the schedule that way and ends.
int SetUpSchedule(env::StartFlags& flags, const env::RunEnvironment& environment,
                  const ScheduleStepServices& services = {});

}  // namespace schedule
