#include "schedule/schedule.h"

#include "env/settings_store.h"
#include "install/installation_check.h"
#include "resources/ids.h"
#include "schedule/accounts.h"
#include "schedule/command_text.h"
#include "schedule/earlier_task_names.h"
#include "schedule/schedule_rules.h"
#include "schedule/task_names.h"
#include "win32/files.h"
#include "win32/resources.h"
#include "win32/security.h"

namespace schedule {

HRESULT CreateSystemTaskScheduler(ITaskScheduler** scheduler) {
  return ::CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                            IID_ITaskScheduler, reinterpret_cast<void**>(scheduler));
}

Schedule::Schedule(const std::string& logFile)
    : report_(std::make_unique<transfer::ErrorReport>(logFile)),
      programFolder_(OwnProgramFolder()),
      processAccount_(ProcessAccount),
      consoleAccount_(ConsoleAccount) {}

Schedule::~Schedule() {
  taskScheduler_.reset();
  taskFolder_.reset();
  if (comStarted_) ::CoUninitialize();
}

void Schedule::SetFrequency(int frequency) { frequency_ = NormalFrequency(frequency); }

void Schedule::SetTimeOfDay(int hour, int minute, int second) {
  hour_ = hour;
  minute_ = minute;
  second_ = second;
}

LocalTime Schedule::Now() const { return (clock_ ? clock_ : &systemClock_)->Now(); }

void Schedule::Fail(const std::string& step, DWORD code) {
  report_->ReportSystemError(transfer::ErrorCaption(step), code);
}

bool Schedule::Initialize() {
  mode_ = SchedulerMode::RunEntryOnly;
  taskScheduler_.reset();
  taskFolder_.reset();
  if (!comStarted_) {
    HRESULT started = ::CoInitialize(nullptr);
    if (SUCCEEDED(started)) {
      comStarted_ = true;
    } else {
      Fail(": CoInitialize failed", static_cast<DWORD>(started));
    }
  }
  if (comStarted_) {
    // Where the 2.0 interfaces exist, a work item would run with the
    // account's limited token and could not start the client: the 2.0 task
    // is the schedule there, even when its service cannot be reached now.
    TaskServiceOpening service = serviceFactory_();
    if (service.available) {
      mode_ = SchedulerMode::TaskService;
      taskServiceResult_ = service.result;
      taskFolder_ = std::move(service.folder);
      // Only to remove a work item of an earlier version.
      if (FAILED(factory_(taskScheduler_.put()))) taskScheduler_.reset();
      return true;
    }
    if (SUCCEEDED(factory_(taskScheduler_.put())) && taskScheduler_) {
      mode_ = SchedulerMode::TaskScheduler;
      return true;
    }
    taskScheduler_.reset();
    ::CoUninitialize();
    comStarted_ = false;
  }
  if (osKind_ == env::WinNT) mode_ = SchedulerMode::NetworkJob;
  return true;
}

bool Schedule::ProgramFolderTrusted() {
  std::optional<std::string> program = ClientProgramPath(installFolder_);
  if (install::RequireInstallationPath(program ? *program : installFolder_, *report_,
                                       security_ ? *security_ : env::SystemFolderSecurity()))
    return true;
  registrationRefused_ = true;
  return false;
}

bool Schedule::CreateSchedule() {
  if (!ProgramFolderTrusted()) return false;
  RemoveSchedule();
  switch (mode_) {
    case SchedulerMode::TaskService:
      return RegisterTask();
    case SchedulerMode::RunEntryOnly:
      return true;
    case SchedulerMode::NetworkJob:
      return CreateNetworkJob();
    case SchedulerMode::TaskScheduler:
      return CreateWorkItem();
  }
  return false;
}

bool Schedule::UpdateSchedule() {
  if (!ProgramFolderTrusted()) return false;
  switch (mode_) {
    case SchedulerMode::TaskService:
      return RegisterTask();
    case SchedulerMode::RunEntryOnly:
      return true;
    case SchedulerMode::NetworkJob:
      return RemoveSchedule() && CreateSchedule();
    case SchedulerMode::TaskScheduler:
      return UpdateWorkItem();
  }
  return false;
}

bool Schedule::RemoveSchedule() {
  switch (mode_) {
    case SchedulerMode::TaskService:
      return RemoveTask();
    case SchedulerMode::RunEntryOnly:
      DeleteRunValue();
      return true;
    case SchedulerMode::NetworkJob:
      return RemoveNetworkJob();
    case SchedulerMode::TaskScheduler:
      return RemoveWorkItem();
  }
  return false;
}

bool Schedule::TaskExists() {
  const std::wstring name = WorkItemName();
  if (mode_ == SchedulerMode::TaskService) return taskFolder_ && taskFolder_->Has(name);
  if (mode_ != SchedulerMode::TaskScheduler || !taskScheduler_) return false;
  win32::ComPtr<IUnknown> item;
  return SUCCEEDED(taskScheduler_->Activate(name.c_str(), IID_ITask, item.put())) && item;
}

void Schedule::WriteSchedule() {
  env::WriteSetting("InstallDir", installFolder_);
  const char* numbers[] = {"Day", "Frequency", "Hour", "Minute", "Second"};
  const int values[] = {day_, frequency_, hour_, minute_, second_};
  for (size_t i = 0; i < std::size(numbers); ++i)
    env::WriteNumberValue(env::kSettingsKey, numbers[i], static_cast<DWORD>(values[i]),
                          HKEY_LOCAL_MACHINE);

  if (mode_ == SchedulerMode::NetworkJob) {
    env::WriteNumberValue(env::kSettingsKey, "WhatWeek", 1, HKEY_LOCAL_MACHINE);
  } else if (mode_ == SchedulerMode::TaskService) {
    // Windows starts no program that needs elevation from the Run list; the
    // task's logon trigger starts the client at logon instead.
    DeleteRunValue();
  } else if (machineUpdates_ && mode_ == SchedulerMode::TaskScheduler) {
    // The machine's task updates without anybody: a start at each logon
    // would only ask the user what the task does anyway.
    DeleteRunValue();
  } else if (std::optional<std::string> line = ScheduledCommandLine(installFolder_, language_)) {
    // With the Task Scheduler too: the client also starts at each logon and
    // its due check lets it go on only when the date has come.
    env::WriteTextValue(kRunKey, kRunValue, *line, HKEY_LOCAL_MACHINE);
  } else {
    // A cut path would start another program; an entry for an earlier
    // folder would start a client that is no longer the scheduled one.
    DeleteRunValue();
  }

  // The day as stored; when it cannot be read back, the one just chosen.
  int day = env::ReadSmallNumber(env::kSettingsKey, "Day", HKEY_LOCAL_MACHINE);
  if (day < 0 || day > 6) day = day_;
  CalendarDate next = NextRunDate(Now().date, frequency_, day);
  env::WriteSetting("NextMonthRun", std::to_string(next.month));
  env::WriteSetting("NextDayRun", std::to_string(next.day));
  env::WriteSetting("NextYearRun", std::to_string(next.year));
}

bool Schedule::IsRunDue() const {
  return IsDue(Now().date, StoredRunDate(env::ReadSetting("NextYearRun"),
                                         env::ReadSetting("NextMonthRun"),
                                         env::ReadSetting("NextDayRun")));
}

void Schedule::CreateFolders() const {
  // The folder the schedule starts the elevated client from: readable by
  // all, owned and changed only by administrators, as Program Files is.
  win32::FolderSecurity security(win32::FolderAccess::Installation);
  win32::CreateFolder(installFolder_, {.security = security.Attributes()});
}

std::wstring Schedule::WorkItemName() const {
  return machineUpdates_ ? kMachineTaskName : kTaskName;
}

std::wstring Schedule::TaskDescription() const {
  std::string text = win32::LoadResString(IDS_WORK_ITEM_NAME);
  wchar_t wide[256] = {};
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 255);
  return wide;
}

void Schedule::RemoveOtherTaskNames(const std::wstring& kept) {
  // Results are not looked at: most of these names were never registered.
  for (const std::wstring& name : NamesToRemove(kept, EarlierTaskNames(programFolder_))) {
    if (taskFolder_) taskFolder_->Delete(name);
    if (taskScheduler_) taskScheduler_->Delete(name.c_str());
  }
}

void DeleteRunValue() {
  win32::RegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_WRITE, key.put()) == ERROR_SUCCESS)
    ::RegDeleteValueA(key.get(), kRunValue);
}

}  // namespace schedule
