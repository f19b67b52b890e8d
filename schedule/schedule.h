#pragma once
// One schedule of automatic updates and the system mechanism that carries
// it: a Task Scheduler work item, a network schedule job (Windows NT 4.0),
// or only the Run entry with the client's own due check. Lives for one
// schedule step; reports every failure through its own error report.
#include <windows.h>
#include <mstask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "env/installation_folder.h"
#include "env/run_environment.h"
#include "schedule/clock.h"
#include "schedule/console_account.h"
#include "schedule/schedule_ui.h"
#include "transfer/error_report.h"
#include "win32/handles.h"

namespace schedule {

enum class SchedulerMode {
  TaskService,    // a task of the Task Scheduler 2.0 (Windows Vista and later)
  TaskScheduler,  // a weekly work item of the Task Scheduler
  NetworkJob,     // a weekly job of the network schedule service
  RunEntryOnly,   // neither could be reached: the Run entry alone
};

// The Run entry that starts the client at each logon.
inline constexpr const char* kRunKey = "software\\microsoft\\windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValue = "QvxDrevon";

// Where the accounts of the over-the-shoulder check come from. Tests put
// their own in place.
using AccountSource = std::function<std::optional<Account>()>;

// Creates the Task Scheduler object. Tests put a double in its place.
using TaskSchedulerFactory = std::function<HRESULT(ITaskScheduler** scheduler)>;
HRESULT CreateSystemTaskScheduler(ITaskScheduler** scheduler);

// The Task Scheduler 2.0 root folder, behind the calls the schedule makes
// on it. Tests put a double in its place.
class TaskFolder {
 public:
  virtual ~TaskFolder() = default;
  // Registers the task of that name from its XML definition, replacing one
  // of the same name: with the interactive token of the user the definition
  // names, or (`asSystem`) as the system account.
  virtual HRESULT Register(const std::wstring& name, const std::wstring& xml, bool asSystem) = 0;
  virtual HRESULT Delete(const std::wstring& name) = 0;
  // Whether a task of that name is registered.
  virtual bool Has(const std::wstring& name) = 0;
};

struct TaskServiceOpening {
  // False where the 2.0 interfaces do not exist (Windows XP and older).
  bool available = false;
  HRESULT result = E_FAIL;             // of connecting to the service
  std::unique_ptr<TaskFolder> folder;  // the root folder once connected
};
using TaskServiceFactory = std::function<TaskServiceOpening()>;
// Looked up at run time (CoCreateInstance), so that nothing newer than XP
// is imported. Needs the component library started.
TaskServiceOpening OpenSystemTaskService();

class Schedule {
 public:
  // The report writes its lines to `logFile`, the run's event log.
  explicit Schedule(const std::string& logFile);
  ~Schedule();
  Schedule(const Schedule&) = delete;
  Schedule& operator=(const Schedule&) = delete;

  void SetInstallFolder(const std::string& folder) { installFolder_ = folder; }
  void SetOsKind(int osKind) { osKind_ = osKind; }
  void SetLanguage(const std::string& language) { language_ = language; }
  // A frequency outside 0..2 is stored as weekly (0).
  void SetFrequency(int frequency);
  void SetDay(int day) { day_ = day; }
  void SetTimeOfDay(int hour, int minute, int second);
  // A machine policy asks for one task run as SYSTEM that starts the silent
  // run, in place of the interactive task and the Run entry.
  void SetMachineUpdates(bool machine) { machineUpdates_ = machine; }
  bool MachineUpdates() const { return machineUpdates_; }

  // Seams: the clock, the dialogs of the account question, the Task
  // Scheduler object, the network library's name, the pause after a
  // service start.
  void SetClock(const Clock* clock) { clock_ = clock; }
  void SetUi(ScheduleUi* ui) { ui_ = ui; }
  void SetTaskSchedulerFactory(TaskSchedulerFactory factory) { factory_ = std::move(factory); }
  void SetTaskServiceFactory(TaskServiceFactory factory) { serviceFactory_ = std::move(factory); }
  void SetNetworkLibrary(const std::string& name) { networkLibrary_ = name; }
  void SetServiceStartPause(DWORD ms) { serviceStartPauseMs_ = ms; }
  // Where the installation folder's access lists are read (tests give
  // those of a real Windows).
  void SetFolderSecurity(const env::FolderSecuritySource* security) { security_ = security; }
  // The folder whose language folders hold the resource libraries that
  // named tasks of earlier versions (default: the program's own).
  void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }
  void SetAccountSources(AccountSource process, AccountSource console) {
    processAccount_ = std::move(process);
    consoleAccount_ = std::move(console);
  }

  // Makes sure the scheduler runs: the "Schedule" service on Windows NT, the
  // scheduler agent on Windows 95/98. 0, or the system error code.
  DWORD StartScheduler();
  // Chooses the mechanism; never fails (the Run entry is the last resort).
  bool Initialize();
  // Replaces any existing work item or job with one for this schedule.
  // Refused, like a refused registration, when the program's folder fails
  // the installation folder check.
  bool CreateSchedule();
  // Changes the existing work item or job to this schedule; refused the
  // same way.
  bool UpdateSchedule();
  // Removes the work item or job (in Run-entry mode: the Run entry).
  bool RemoveSchedule();
  // Whether the task or work item of this schedule's name is registered
  // (after Initialize; false where the mechanism is the network job or the
  // Run entry, which know no machine account).
  bool TaskExists();
  // Stores the schedule, the Run entry (or the week counter) and the next
  // run date.
  void WriteSchedule();
  // Whether the stored next-run date has come.
  bool IsRunDue() const;
  // Puts the client's shortcut into the Start menu.
  void CreateShortcut();
  // Creates every folder along the installation folder.
  void CreateFolders() const;

  // Whether the last CreateSchedule or UpdateSchedule could not register a
  // Task Scheduler 2.0 task (access denied, the service stopped, a policy):
  // then nothing is scheduled, and the schedule must not be stored as set.
  bool RegistrationRefused() const { return registrationRefused_; }

  // Reports a failed step: caption 1059 followed by `step`, and the code.
  void ReportFailure(const std::string& step, DWORD code) { Fail(step, code); }

  SchedulerMode Mode() const { return mode_; }
  transfer::ErrorReport& Report() { return *report_; }
  int Frequency() const { return frequency_; }
  int Day() const { return day_; }
  const std::string& InstallFolder() const { return installFolder_; }

 private:
  // The scheduler starts the client elevated from the installation, with
  // no prompt: the program's folder, and the folders above it, must be the
  // administrators' alone. Reports and sets registrationRefused_ otherwise.
  bool ProgramFolderTrusted();
  bool RegisterTask();
  bool RemoveTask();
  // A work item of the task's name left by an earlier version would start
  // the client a second time, with a token it cannot run with.
  void RemoveLeftoverWorkItem();
  // The SID of the process's account, which the interactive task runs as.
  std::wstring TaskUserId() const;
  // Says so (a box and the event log) when the task is set up for another
  // account than the one logged on at the console.
  void TellAboutOtherAccount();
  // Deletes every task and work item name of ours but `kept`.
  void RemoveOtherTaskNames(const std::wstring& kept);
  std::wstring TaskDescription() const;
  bool CreateWorkItem();
  bool UpdateWorkItem();
  bool RemoveWorkItem();
  bool CreateNetworkJob();
  bool RemoveNetworkJob();
  // Application name, parameters, flags and a fresh trigger on the task.
  // With `replaceTrigger` the task's first trigger is deleted first.
  bool ConfigureTask(ITask* task, bool replaceTrigger);
  // False when the user declined to give an account.
  bool SetAccount(ITask* task);
  win32::ComPtr<IPersistFile> PersistenceOf(const win32::ComPtr<ITask>& task);
  // The work item's task interface; reports and gives null on failure.
  win32::ComPtr<ITask> TaskOf(win32::ComPtr<IUnknown> item);
  bool SaveTask(IPersistFile* file, bool reportNameExists);
  TASK_TRIGGER BuildTrigger() const;
  std::wstring WorkItemName() const;
  DWORD StartService();
  DWORD StartAgent();
  // Caption 1059 followed by the failed step, and the code.
  void Fail(const std::string& step, DWORD code);
  LocalTime Now() const;

  std::unique_ptr<transfer::ErrorReport> report_;
  win32::ComPtr<ITaskScheduler> taskScheduler_;  // m_pITaskScheduler
  std::unique_ptr<TaskFolder> taskFolder_;        // Task Scheduler 2.0
  HRESULT taskServiceResult_ = S_OK;
  bool registrationRefused_ = false;
  std::string installFolder_;
  int osKind_ = env::NtAfter4;
  std::string language_;
  bool comStarted_ = false;
  int frequency_ = 0;
  int day_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0;
  SchedulerMode mode_ = SchedulerMode::RunEntryOnly;

  SystemClock systemClock_;
  const Clock* clock_ = nullptr;
  ScheduleUi* ui_ = nullptr;
  TaskSchedulerFactory factory_ = CreateSystemTaskScheduler;
  TaskServiceFactory serviceFactory_ = OpenSystemTaskService;
  std::string networkLibrary_ = "netapi32.dll";
  DWORD serviceStartPauseMs_ = 3000;
  const env::FolderSecuritySource* security_ = nullptr;
  bool machineUpdates_ = false;
  std::string programFolder_;
  AccountSource processAccount_, consoleAccount_;
  bool toldAboutAccount_ = false;  // once per schedule step
};

// Deletes the Run entry; errors are ignored.
void DeleteRunValue();

}  // namespace schedule
