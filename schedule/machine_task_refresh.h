#pragma once
// The machine's task after the machine policy has changed. The set-up that
// registered the task does not run again by itself, and the task's silent
// runs skip the schedule step: so a silent run of the installed client with
// administrator rights (the task's own, as SYSTEM) reads the policy again
// at its start and brings the task in line.
#include <string>

#include "env/run_environment.h"
#include "schedule/set_up_schedule.h"

namespace schedule {

enum class MachineTaskChange {
  None,          // no machine task, or its timing is already the policy's
  Retimed,       // registered again with the policy's new day, time or frequency
  RetimeFailed,  // the new timing could not be registered (reported): the old one stays
  // The policy no longer asks for machine updates. A process of the system
  // account knows no user to register the interactive task for, and
  // without any task the computer would stop updating: the machine's task
  // stays until an administrator sets the schedule up again ("/U"), which
  // registers the interactive task and removes the machine's.
  Kept,
};

struct MachineTaskRefresh {
  MachineTaskChange change = MachineTaskChange::None;
  std::string text;  // for quorvex.log and the Application log; empty for None
};

// Compares the stored schedule (Frequency, Day, Hour, Minute of the
// client's key, which the machine's task was registered with) with the
// policy read now. `services` as for SetUpSchedule (the policy, the
// Schedule's doubles and the folder check); no question is asked.
MachineTaskRefresh RefreshMachineTask(const env::RunEnvironment& environment,
                                      const ScheduleStepServices& services = {});

}  // namespace schedule
