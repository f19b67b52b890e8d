// The schedule as a weekly work item of the Task Scheduler.
#include <utility>

#include "resources/ids.h"
#include "schedule/command_text.h"
#include "schedule/schedule.h"
#include "schedule/schedule_rules.h"
#include "win32/resources.h"
#include "win32/wide_text.h"

namespace schedule {

namespace {

constexpr HRESULT kNameExists = static_cast<HRESULT>(0x80070050);    // ERROR_FILE_EXISTS
constexpr HRESULT kNoWorkItem = static_cast<HRESULT>(0x80070002);    // ERROR_FILE_NOT_FOUND
constexpr HRESULT kNoSecurity = static_cast<HRESULT>(0x80041312);    // SCHED_E_NO_SECURITY_SERVICES
constexpr HRESULT kSharingViolation = static_cast<HRESULT>(0x80070020);  // ERROR_SHARING_VIOLATION
constexpr int kDeleteRetries = 10;
constexpr DWORD kDeleteRetryPauseMs = 100;
constexpr size_t kTaskTextLimit = 255;
constexpr size_t kAccountTextLimit = 64;

DWORD Code(HRESULT result) { return static_cast<DWORD>(result); }


}  // namespace

TASK_TRIGGER Schedule::BuildTrigger() const {
  CalendarDate today = Now().date;
  TASK_TRIGGER trigger{};
  trigger.cbTriggerSize = sizeof trigger;
  trigger.wBeginYear = static_cast<WORD>(today.year);
  trigger.wBeginMonth = static_cast<WORD>(today.month);
  trigger.wBeginDay = static_cast<WORD>(today.day);
  trigger.wStartHour = static_cast<WORD>(hour_);
  trigger.wStartMinute = static_cast<WORD>(minute_);
  trigger.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
  trigger.Type.Weekly.WeeksInterval = static_cast<WORD>(WeeksInterval(frequency_));
  trigger.Type.Weekly.rgfDaysOfTheWeek = WorkItemDayBits(day_);
  return trigger;
}

bool Schedule::ConfigureTask(ITask* task, bool replaceTrigger) {
  std::optional<std::string> program = ClientProgramPath(installFolder_);
  std::optional<std::wstring> application =
      program ? win32::WideText(*program, kTaskTextLimit) : std::nullopt;
  if (!application) {
    // A cut path would name another program.
    Fail("Set application name", ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  HRESULT result = task->SetApplicationName(application->c_str());
  if (FAILED(result)) {
    Fail("Set application name", Code(result));
    return false;
  }
  std::optional<std::wstring> parameters = win32::WideText(
      machineUpdates_ ? MachineParameters(language_) : ScheduledParameters(language_),
      kTaskTextLimit);
  result = parameters ? task->SetParameters(parameters->c_str()) : E_INVALIDARG;
  if (FAILED(result)) {
    Fail("Set parameters", Code(result));
    return false;
  }
  // The user's item shows the scheduled-run dialog on the user's desktop.
  // The machine's item runs as SYSTEM and asks nobody: on the user's
  // desktop any window of an installer would be a SYSTEM window the user
  // could work with, so it stays off the desktop.
  result = task->SetFlags(machineUpdates_ ? 0 : TASK_FLAG_INTERACTIVE);
  if (FAILED(result)) {
    Fail("Set flags", Code(result));
    return false;
  }
  // The translated text describes the item; its name stays fixed. Only
  // people read it: an item without it runs the same.
  task->SetComment(TaskDescription().c_str());
  TASK_TRIGGER record = BuildTrigger();
  if (record.Type.Weekly.rgfDaysOfTheWeek == 0) {
    // A trigger without a day never fires.
    Fail("Create Trigger", ERROR_INVALID_PARAMETER);
    return false;
  }
  if (replaceTrigger) task->DeleteTrigger(0);
  WORD index = 0;
  win32::ComPtr<ITaskTrigger> trigger;
  result = task->CreateTrigger(&index, trigger.put());
  if (FAILED(result)) {
    Fail("Create Trigger", Code(result));
    return false;
  }
  result = trigger->SetTrigger(&record);
  if (FAILED(result)) {
    Fail("Set Trigger", Code(result));
    return false;
  }
  return true;
}

bool Schedule::SetAccount(ITask* task) {
  if (machineUpdates_) {
    // The system account: an empty name and no password.
    HRESULT system = task->SetAccountInformation(L"", nullptr);
    if (FAILED(system) && system != kNoSecurity) {
      Fail("piTask->SetAccountInformation", Code(system));
      return false;
    }
    return true;
  }
  HRESULT result = task->SetAccountInformation(L"", L"");
  if (result == kNoSecurity) return true;
  std::string userName, password;
  while (!ui_ || ui_->AskAccount(userName, password) == IDCANCEL) {
    // Without an account the work item cannot run: make sure the user
    // means to go without it.
    if (!ui_ || ui_->Confirm(win32::LoadResString(IDS_CANCEL_CONFIRM_TEXT),
                             win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE)) == IDOK)
      return false;
  }
  std::optional<std::wstring> wideName = win32::WideText(userName, kAccountTextLimit);
  std::optional<std::wstring> widePassword = win32::WideText(password, kAccountTextLimit);
  result = wideName && widePassword
               ? task->SetAccountInformation(wideName->c_str(), widePassword->c_str())
               : E_INVALIDARG;
  if (FAILED(result)) Fail("piTask->SetAccountInformation", Code(result));
  return true;
}

win32::ComPtr<IPersistFile> Schedule::PersistenceOf(const win32::ComPtr<ITask>& task) {
  HRESULT result = S_OK;
  win32::ComPtr<IPersistFile> file = task.As<IPersistFile>(&result);
  if (FAILED(result)) Fail("piTask->QueryInterface", Code(result));
  return file;
}

bool Schedule::SaveTask(IPersistFile* file, bool reportNameExists) {
  HRESULT result = file->Save(nullptr, FALSE);
  if (FAILED(result) && (reportNameExists || result != kNameExists))
    Fail("pIPF->Save", Code(result));
  return SUCCEEDED(result);
}

win32::ComPtr<ITask> Schedule::TaskOf(win32::ComPtr<IUnknown> item) {
  HRESULT result = S_OK;
  win32::ComPtr<ITask> task = item.As<ITask>(IID_ITask, &result);
  if (FAILED(result)) Fail("Query Interface", Code(result));
  return task;
}

bool Schedule::CreateWorkItem() {
  std::wstring name = WorkItemName();
  win32::ComPtr<IUnknown> item;
  HRESULT result =
      taskScheduler_->NewWorkItem(name.c_str(), CLSID_CTask, IID_ITask, item.put());
  if (result == kNameExists) {
    // An item of that name is left from before: it makes way for the new one,
    // which is then configured and saved like a first one.
    RemoveSchedule();
    result = taskScheduler_->NewWorkItem(name.c_str(), CLSID_CTask, IID_ITask, item.put());
  }
  if (FAILED(result) || !item) {
    Fail("New Work item ", Code(result));
    return false;
  }
  win32::ComPtr<ITask> task = TaskOf(std::move(item));
  if (!task) return false;
  if (!ConfigureTask(task.get(), false)) return false;
  win32::ComPtr<IPersistFile> file = PersistenceOf(task);
  if (!file) return false;
  // The user may decline every account: then nothing is saved.
  if (!SetAccount(task.get())) return false;
  if (!SaveTask(file.get(), false)) return false;
  RemoveOtherTaskNames(name);
  return true;
}

bool Schedule::UpdateWorkItem() {
  std::wstring name = WorkItemName();
  win32::ComPtr<IUnknown> item;
  HRESULT result = taskScheduler_->Activate(name.c_str(), IID_ITask, item.put());
  // The machine's item is missing when the policy came after the set-up:
  // it is made then (no account to ask), and the user's item goes.
  if (result == kNoWorkItem && machineUpdates_) return CreateWorkItem();
  if (FAILED(result) || !item) {
    Fail("m_pITaskScheduler->Activate", Code(result));
    return false;
  }
  win32::ComPtr<ITask> task = TaskOf(std::move(item));
  if (!task) return false;
  if (!ConfigureTask(task.get(), true)) return false;
  win32::ComPtr<IPersistFile> file = PersistenceOf(task);
  return file && SaveTask(file.get(), true);
}

bool Schedule::RemoveWorkItem() {
  std::wstring name = WorkItemName();
  RemoveOtherTaskNames(name);
  HRESULT result = taskScheduler_->Delete(name.c_str());
  // The scheduler service reads a work item file just saved; while it does,
  // the file cannot be deleted. That lasts a moment only.
  for (int attempt = 0; attempt < kDeleteRetries && result == kSharingViolation; ++attempt) {
    ::Sleep(kDeleteRetryPauseMs);
    result = taskScheduler_->Delete(name.c_str());
  }
  if (SUCCEEDED(result)) return true;
  if (result != kNoWorkItem) Fail("m_pITaskScheduler->Delete ", Code(result));
  return false;
}

}  // namespace schedule
