#include "schedule/set_up_schedule.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "env/path_text.h"
#include "env/settings_store.h"
#include "env/settings_values.h"
#include "install/installation_check.h"
#include "resources/ids.h"
#include "schedule/command_text.h"
#include "schedule/policy/policy_names.h"
#include "schedule/policy/policy_reader.h"
#include "schedule/schedule_rules.h"
#include "win32/files.h"
#include "win32/resources.h"

namespace schedule {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// The folder as it is stored: no trailing backslash, so that every path
// made from it has one separator.
std::string StoredFolder(const std::string& folder) {
  std::string stored = env::StripTrailing(folder, '\\');
  return stored.size() == 2 && stored[1] == ':' ? stored + "\\" : stored;
}

bool SameFolder(const std::string& a, const std::string& b) {
  return env::ToUpper(CollapseBackslashes(StoredFolder(a))) ==
         env::ToUpper(CollapseBackslashes(StoredFolder(b)));
}

class ScheduleStep {
 public:
  ScheduleStep(env::StartFlags& flags, const env::RunEnvironment& environment,
               const ScheduleStepServices& services)
      : flags_(flags), environment_(environment), services_(services) {
    if (!services_.ui) {
      ownUi_ = MakeDialogUi(environment_.LogFile());
      ui_ = ownUi_.get();
    } else {
      ui_ = services_.ui;
    }
  }

  int Run();

 private:
  std::unique_ptr<Schedule> NewSchedule() {
    auto schedule = std::make_unique<Schedule>(environment_.LogFile());
    schedule->SetUi(ui_);
    schedule->SetFolderSecurity(services_.folderSecurity);
    if (services_.prepare) services_.prepare(*schedule);
    return schedule;
  }
  // `tell`: the user has just chosen, and hears when the policy decides.
  void TakeChoice(Schedule& schedule, const ScheduleChoice& choice, bool tell = true) {
    policy::Timing timing{choice.frequency, choice.day, choice.hour, choice.minute};
    // The dialog offers what the user may choose; where the administrator's
    // policy decides, it says so once the choice is made.
    if (policy::ApplyPolicy(Policy(), timing) && tell) {
      const std::string text = win32::LoadResString(IDS_POLICY_SCHEDULE_TEXT);
      const std::string title = win32::LoadResString(IDS_SCHEDULE_NOTICE_TITLE);
      schedule.Report().LogText(title, text);
      ui_->Inform(text, title);
    }
    schedule.SetMachineUpdates(Policy().machineUpdates);
    schedule.SetFrequency(timing.frequency);
    schedule.SetDay(timing.day);
    schedule.SetTimeOfDay(timing.hour, timing.minute, choice.second);
    schedule.SetLanguage(environment_.Language());
  }
  // Read once per step; values it cannot take are named in the event log.
  const policy::MachinePolicy& Policy() {
    if (!policy_) {
      policy_ = services_.policy ? services_.policy() : policy::ReadMachinePolicy();
      for (const std::string& line : policy_->ignored)
        transfer::ErrorReport(environment_.LogFile())
            .LogText(transfer::ErrorCaption(std::string(" ") + policy::kPolicyKey), line);
    }
    return *policy_;
  }
  // A start by the interactive task on a computer whose policy now asks for
  // the machine's task: registers that task (which removes this one) with
  // the stored schedule. False when it could not, and the start goes on.
  bool MoveToMachineTask(Schedule& schedule);
  // False when the step is to end without an update run.
  bool SetUp();
  bool PlaceClientFiles(Schedule& schedule, const std::string& targetFolder);
  // A schedule that names a program that is not there starts nothing, week
  // after week, without a word: the set-up says so instead of registering.
  bool ClientIsPlaced(Schedule& schedule);
  // False when the system refused the schedule: nothing is stored then.
  bool Register(Schedule& schedule);
  bool StartScheduler(Schedule& schedule);
  int AskAtScheduledStart(Schedule& schedule);

  env::StartFlags& flags_;
  const env::RunEnvironment& environment_;
  const ScheduleStepServices& services_;
  std::unique_ptr<ScheduleUi> ownUi_;
  ScheduleUi* ui_ = nullptr;
  bool installed_ = false;
  std::optional<policy::MachinePolicy> policy_;
};

int ScheduleStep::Run() {
  if (flags_.installMode) {
    if (!env::ReadSetting("InstallDir").empty()) {
      installed_ = true;
      flags_.scheduledRun = true;
    } else {
      INT_PTR answer = ui_->AskFirstRun();
      if (answer == IDOK) {
        flags_.setUpMode = true;
      } else if (answer == IDCANCEL) {
        flags_.runUpdate = true;
        flags_.scheduledRun = false;
      }
    }
  }

  if (flags_.setUpMode && !SetUp()) return 0;

  std::unique_ptr<Schedule> schedule = NewSchedule();
  if (!flags_.scheduledRun) return 1;

  if (!installed_) {
    // Started by the task (or the Run entry) of the user who set it up.
    if (Policy().machineUpdates && MoveToMachineTask(*schedule)) return 0;
    if (!schedule->IsRunDue()) return 0;
    if (environment_.GetOsKind() == env::WinNT) {
      WeekCounterStep step = StepWeekCounter(
          env::ReadSmallNumber(env::kSettingsKey, "WhatWeek", HKEY_LOCAL_MACHINE),
          env::ReadSmallNumber(env::kSettingsKey, "Frequency", HKEY_LOCAL_MACHINE));
      if (step.store)
        env::WriteNumberValue(env::kSettingsKey, "WhatWeek", static_cast<DWORD>(*step.store),
                              HKEY_LOCAL_MACHINE);
      if (!step.goOn) return 0;
    }
  }

  if (flags_.firstInstall) {
    flags_.runUpdate = true;
    flags_.installMode = true;
    return 1;
  }
  return AskAtScheduledStart(*schedule);
}

bool ScheduleStep::SetUp() {
  flags_.scheduleUpdateRun = true;
  std::unique_ptr<Schedule> schedule = NewSchedule();
  ScheduleChoice choice;
  INT_PTR answer = ui_->AskSchedule(flags_.installSwitch, choice);
  if (answer == IDCANCEL) return false;
  if (answer != IDOK) return true;

  TakeChoice(*schedule, choice);
  schedule->SetInstallFolder(StoredFolder(choice.folder));
  schedule->CreateFolders();
  // The folder chosen in the dialog, made there or already there: nothing
  // is placed into it, and no schedule made for it, unless only
  // administrators can change it.
  if (!install::RequireInstallationPath(
          schedule->InstallFolder(), schedule->Report(),
          services_.folderSecurity ? *services_.folderSecurity : env::SystemFolderSecurity()))
    return false;
  schedule->SetOsKind(environment_.GetOsKind());
  if (flags_.firstInstall) {
    if (!StartScheduler(*schedule)) return false;
  } else {
    if (!PlaceClientFiles(*schedule, schedule->InstallFolder())) return false;
    if (!ClientIsPlaced(*schedule)) return false;
    // The files are in place: a scheduler that does not start still leaves
    // the Run entry and the shortcut worth making.
    schedule->StartScheduler();
  }
  return Register(*schedule);
}

bool ScheduleStep::MoveToMachineTask(Schedule& schedule) {
  auto stored = [](const char* name, int fallback) {
    int value = env::ReadSmallNumber(env::kSettingsKey, name, HKEY_LOCAL_MACHINE);
    return value < 0 ? fallback : value;
  };
  ScheduleChoice choice;
  choice.frequency = stored("Frequency", 0);
  choice.day = stored("Day", 0);
  choice.hour = stored("Hour", 0);
  choice.minute = stored("Minute", 0);
  choice.second = stored("Second", 0);
  TakeChoice(schedule, choice, false);
  schedule.SetInstallFolder(env::ReadSetting("InstallDir"));
  schedule.SetOsKind(environment_.GetOsKind());
  if (schedule.StartScheduler() != 0) return false;
  schedule.Initialize();
  // The network job and the Run entry know no other account.
  if (schedule.Mode() != SchedulerMode::TaskService &&
      schedule.Mode() != SchedulerMode::TaskScheduler)
    return false;
  // A change, not a new schedule: the interactive task goes only once the
  // machine's task is there.
  if (!schedule.UpdateSchedule()) return false;
  schedule.WriteSchedule();
  schedule.Report().LogText(win32::LoadResString(IDS_SCHEDULE_NOTICE_TITLE),
                            "The machine policy asks for machine updates: the schedule is now "
                            "the task run as SYSTEM.");
  return true;
}

bool ScheduleStep::StartScheduler(Schedule& schedule) {
  DWORD error = schedule.StartScheduler();
  if (error == 0) return true;
  schedule.ReportFailure("oSchedule->StartScheduler()", error);
  return false;
}

bool ScheduleStep::ClientIsPlaced(Schedule& schedule) {
  std::optional<std::string> program = ClientProgramPath(schedule.InstallFolder());
  if (!program) return true;  // registering refuses such a folder on its own
  const std::string library =
      win32::FolderOf(*program) + "\\" + environment_.Language() + "\\gelvane.dll";
  for (const std::string& path : {*program, library}) {
    if (win32::PathExists(path)) continue;
    schedule.ReportFailure(" " + path, ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

bool ScheduleStep::Register(Schedule& schedule) {
  schedule.Initialize();
  // The failure has been shown and logged; stored values would make the
  // next start believe in a schedule that never starts it.
  if (!schedule.CreateSchedule() && schedule.RegistrationRefused()) return false;
  schedule.WriteSchedule();
  schedule.CreateShortcut();
  return true;
}

bool ScheduleStep::PlaceClientFiles(Schedule& schedule, const std::string& targetFolder) {
  std::string sourceFolder = environment_.InstallFolder();
  // The client already lives there: its files are in place.
  if (SameFolder(sourceFolder, targetFolder)) return true;

  std::unique_ptr<ClientFilesPlacement> ownPlacement;
  ClientFilesPlacement* placement = services_.placement;
  if (!placement) {
    ownPlacement = MakeDirectPlacement(schedule.Report());
    placement = ownPlacement.get();
  }

  std::string title = win32::LoadResString(IDS_SETUP_TITLE);
  catalogue::TextList copyList;
  {
    std::string cataloguePath = sourceFolder + "versions.ini";
    std::string directoryMapPath = sourceFolder + "directories.ini";
    OpenFile catalogueFile(std::fopen(cataloguePath.c_str(), "r"));
    OpenFile directoryMapFile(std::fopen(directoryMapPath.c_str(), "r"));
    if (!catalogueFile || !directoryMapFile) {
      // Without the installed catalogue nothing says which files are the
      // client's: copying none would leave a schedule that starts nothing.
      schedule.ReportFailure(" " + (catalogueFile ? directoryMapPath : cataloguePath),
                             ERROR_FILE_NOT_FOUND);
      return false;
    }
    std::string status = win32::LoadResString(IDS_SETUP_LIST_STATUS);
    schedule.Report().LogText(title, status);
    if (placement->ListClientFiles(environment_, targetFolder, catalogueFile.get(),
                                   directoryMapFile.get(), copyList, title,
                                   status) != kPhaseDone)
      return false;
  }
  std::string status = win32::LoadResString(IDS_SETUP_COPY_STATUS);
  schedule.Report().LogText(title, status);
  return placement->CopyClientFiles(sourceFolder, targetFolder, copyList, title, status) ==
         kPhaseDone;
}

int ScheduleStep::AskAtScheduledStart(Schedule& schedule) {
  for (;;) {
    int choice = 0;
    if (ui_->AskScheduledRun(flags_.installMode, choice) == IDCANCEL) return 0;
    switch (choice) {
      case 0:  // update now
        flags_.runUpdate = true;
        flags_.installMode = true;
        return 1;
      case 1:  // not now
        return 0;
      case 2:  // switch automatic updates off
        // The network job is found by the command it starts, which names
        // the language.
        schedule.SetLanguage(environment_.Language());
        schedule.SetOsKind(environment_.GetOsKind());
        if (!StartScheduler(schedule)) return 0;
        schedule.Initialize();
        schedule.RemoveSchedule();
        env::WriteSetting("Disable", "1");
        DeleteRunValue();
        return 0;
      case 3: {  // change the schedule
        flags_.runSetup = false;
        ScheduleChoice change;
        // The client stays where it is: only the timing changes here.
        if (ui_->AskSchedule(true, change) != IDOK) continue;
        TakeChoice(schedule, change);
        schedule.SetInstallFolder(env::ReadSetting("InstallDir"));
        schedule.SetOsKind(environment_.GetOsKind());
        if (!StartScheduler(schedule)) return 0;
        schedule.Initialize();
        bool refused = env::UpdatesSwitchedOff() && !schedule.CreateSchedule() &&
                       schedule.RegistrationRefused();
        // A refused change keeps what is stored: the schedule that still runs
        // (the refusal was shown once, not again for the change).
        if (refused || (!schedule.UpdateSchedule() && schedule.RegistrationRefused())) continue;
        schedule.WriteSchedule();
        env::WriteSetting("Disable", "0");
        continue;
      }
      default:
        return 1;
    }
  }
}

}  // namespace

int SetUpSchedule(env::StartFlags& flags, const env::RunEnvironment& environment,
                  const ScheduleStepServices& services) {
  return ScheduleStep(flags, environment, services).Run();
}

}  // namespace schedule
