/*
 * Brings the machine's scheduled task in line with the machine policy read at the start of a run.
 * It logs every policy value the reader ignored, then sets up a quiet Schedule and stops if no
 * task is registered. The timing stored in the settings key is overlaid with the policy's values.
 * Only when that overlay changes something is the task registered again. On success the new timing
 * is written back, and the result pairs a MachineTaskChange with a sentence for the log.
 */
#include "schedule/machine_task_refresh.h"

#include <cstdio>

#include "env/settings_store.h"
#include "env/settings_values.h"
#include "schedule/policy/policy_names.h"
#include "schedule/policy/policy_reader.h"
#include "transfer/error_report.h"

namespace schedule {

namespace {

// Any negative result becomes 0, so every Timing field built from it is non-negative, which keeps
// the modulo indexing in TimingWords inside the tables.
int Stored(const char* name) {
  const int value = env::ReadSmallNumber(env::kSettingsKey, name, HKEY_LOCAL_MACHINE);
  return value < 0 ? 0 : value;
}

// Indexed by Timing's frequency (0 to 2) and day (0 to 6, Sunday first).
const char* const kFrequencyWords[] = {"every week", "every four weeks", "every twelve weeks"};
const char* const kDayWords[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Example: frequency 1, day 3, hour 9, minute 30 gives "every four weeks on Wednesday at 09:30".
// The modulo keeps each index and each two-digit field in range, so "HH:MM" plus its terminator
// fits the 8 bytes.
std::string TimingWords(const policy::Timing& timing) {
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", timing.hour % 24, timing.minute % 60);
  return std::string(kFrequencyWords[timing.frequency % 3]) + " on " +
         kDayWords[timing.day % 7] + " at " + time;
}

}  // namespace

MachineTaskRefresh RefreshMachineTask(const env::RunEnvironment& environment,
                                      const ScheduleStepServices& services) {
  // An injected reader in services replaces the registry read.
  const policy::MachinePolicy policy =
      services.policy ? services.policy() : policy::ReadMachinePolicy();
  // Logged before the task check, so values that were ignored are recorded even when there is no
  // task to change.
  for (const std::string& line : policy.ignored)
    transfer::ErrorReport(environment.LogFile())
        .LogText(transfer::ErrorCaption(std::string(" ") + policy::kPolicyKey), line);

  Schedule schedule(environment.LogFile());
  // Failures go to the log: nobody is there to read a box.
  schedule.Report().SetQuiet(true);
  schedule.SetFolderSecurity(services.folderSecurity);
  // Optional hook that receives the schedule before the remaining settings and Initialize.
  if (services.prepare) services.prepare(schedule);
  schedule.SetMachineUpdates(true);
  schedule.SetInstallFolder(env::ReadSetting("InstallDir"));
  schedule.SetOsKind(environment.GetOsKind());
  schedule.SetLanguage(environment.Language());
  // Not started here: the run that asks is the task's own, so the
  // scheduler runs; where it does not, there is no task to bring in line.
  schedule.Initialize();
  // An empty result is change None with empty text, as the header promises.
  if (!schedule.TaskExists()) return {};

  if (!policy.machineUpdates)
    return {MachineTaskChange::Kept,
            "the machine policy no longer asks for machine updates: the task run as SYSTEM "
            "stays until an administrator sets the schedule up again (Cadrelle.exe /U)"};

  // Starts from the timing the task was registered with, so any value the policy leaves unset
  // keeps its registered choice.
  policy::Timing timing{Stored("Frequency"), Stored("Day"), Stored("Hour"), Stored("Minute")};
  // ApplyPolicy returns false when the policy sets nothing or only repeats the stored values:
  // nothing to register again.
  if (!policy::ApplyPolicy(policy, timing)) return {};
  schedule.SetFrequency(timing.frequency);
  schedule.SetDay(timing.day);
  // The policy has no seconds, so the stored second is kept.
  schedule.SetTimeOfDay(timing.hour, timing.minute, Stored("Second"));
  // Built before registering, so both the failure text and the success text name the new timing.
  const std::string words = TimingWords(timing);
  if (!schedule.UpdateSchedule())
    return {MachineTaskChange::RetimeFailed,
            "the machine policy's new timing (" + words +
                ") could not be registered: the task run as SYSTEM keeps its old one"};
  // The stored schedule is the task's again: the next run compares with it.
  schedule.WriteSchedule();
  return {MachineTaskChange::Retimed,
          "the machine policy's timing changed: the task run as SYSTEM now runs " + words};
}

}  // namespace schedule
