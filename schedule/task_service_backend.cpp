// The schedule as a task of the Task Scheduler 2.0 (Windows Vista and
// later), registered from the XML definition the client writes.
#include <taskschd.h>

#include <utility>

#include "resources/ids.h"
#include "schedule/command_text.h"
#include "schedule/schedule.h"
#include "schedule/task_definition.h"
#include "win32/resources.h"
#include "win32/wide_text.h"

namespace schedule {

namespace {

constexpr HRESULT kNoTask = static_cast<HRESULT>(0x80070002);  // ERROR_FILE_NOT_FOUND
constexpr size_t kTextLimit = 255;

DWORD Code(HRESULT result) { return static_cast<DWORD>(result); }

class Bstr {
 public:
  explicit Bstr(const std::wstring& text)
      : text_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { ::SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

class SystemTaskFolder : public TaskFolder {
 public:
  explicit SystemTaskFolder(win32::ComPtr<ITaskFolder> folder) : folder_(std::move(folder)) {}

  HRESULT Register(const std::wstring& name, const std::wstring& xml, bool asSystem) override {
    Bstr bstrName(name), bstrXml(xml);
    VARIANT none;
    ::VariantInit(&none);
    win32::ComPtr<IRegisteredTask> task;
    // The interactive token of the user named in the definition: no
    // password is kept, and the run shows on that user's desktop. The
    // system account needs no password either.
    return folder_->RegisterTask(bstrName.get(), bstrXml.get(), TASK_CREATE_OR_UPDATE, none,
                                 none,
                                 asSystem ? TASK_LOGON_SERVICE_ACCOUNT : TASK_LOGON_INTERACTIVE_TOKEN,
                                 none, task.put());
  }

  HRESULT Delete(const std::wstring& name) override {
    Bstr bstrName(name);
    return folder_->DeleteTask(bstrName.get(), 0);
  }

  bool Has(const std::wstring& name) override {
    Bstr bstrName(name);
    win32::ComPtr<IRegisteredTask> task;
    return SUCCEEDED(folder_->GetTask(bstrName.get(), task.put())) && task;
  }

 private:
  win32::ComPtr<ITaskFolder> folder_;
};

}  // namespace

TaskServiceOpening OpenSystemTaskService() {
  TaskServiceOpening opening;
  win32::ComPtr<ITaskService> service;
  if (FAILED(::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITaskService, service.put_void())) ||
      !service)
    return opening;
  opening.available = true;
  VARIANT none;
  ::VariantInit(&none);
  opening.result = service->Connect(none, none, none, none);
  if (FAILED(opening.result)) return opening;
  win32::ComPtr<ITaskFolder> root;
  Bstr rootPath(L"\\");
  opening.result = service->GetFolder(rootPath.get(), root.put());
  if (FAILED(opening.result) || !root) {
    if (SUCCEEDED(opening.result)) opening.result = E_POINTER;
    return opening;
  }
  opening.folder = std::make_unique<SystemTaskFolder>(std::move(root));
  return opening;
}

std::wstring Schedule::TaskUserId() const {
  // The token's own account, by SID: names built from the environment
  // (USERDOMAIN, the user name) name whoever the variables say, and a
  // renamed account keeps its SID.
  std::optional<Account> account = processAccount_ ? processAccount_() : std::nullopt;
  return account ? win32::WideText(account->sid, kTextLimit).value_or(std::wstring())
                 : std::wstring();
}

void Schedule::TellAboutOtherAccount() {
  if (toldAboutAccount_) return;
  toldAboutAccount_ = true;
  std::optional<Account> scheduled = processAccount_ ? processAccount_() : std::nullopt;
  std::optional<Account> console = consoleAccount_ ? consoleAccount_() : std::nullopt;
  const std::string text =
      OtherAccountNotice(scheduled, console, win32::LoadResString(IDS_OTHER_ACCOUNT_TEXT));
  if (text.empty()) return;
  const std::string title = win32::LoadResString(IDS_SCHEDULE_NOTICE_TITLE);
  report_->LogText(title, text);
  if (ui_) ui_->Inform(text, title);
}

bool Schedule::RegisterTask() {
  registrationRefused_ = true;
  if (!taskFolder_) {
    Fail("pITaskService->Connect", Code(taskServiceResult_));
    return false;
  }
  std::optional<std::string> program = ClientProgramPath(installFolder_);
  std::string parameters =
      machineUpdates_ ? MachineParameters(language_) : ScheduledParameters(language_);
  std::optional<std::wstring> command =
      program ? win32::WideText(*program, kTextLimit) : std::nullopt;
  std::optional<std::wstring> arguments = win32::WideText(parameters, kTextLimit);
  if (!command || !arguments) {
    // A cut path would name another program.
    Fail("pITaskFolder->RegisterTask", ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  TaskDefinition definition;
  definition.command = *command;
  definition.arguments = *arguments;
  definition.principal = machineUpdates_ ? TaskPrincipal::System : TaskPrincipal::InteractiveUser;
  if (!machineUpdates_) {
    definition.userId = TaskUserId();
    if (definition.userId.empty()) {
      // A task without an account is refused; say which step could not go on.
      Fail("OpenProcessToken", ::GetLastError());
      return false;
    }
  }
  definition.description = TaskDescription();
  definition.startDate = Now().date;
  definition.hour = hour_;
  definition.minute = minute_;
  definition.frequency = frequency_;
  definition.day = day_;
  std::wstring xml = TaskDefinitionXml(definition);
  if (xml.empty()) {
    // A trigger without a day never fires.
    Fail("pITaskFolder->RegisterTask", ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!machineUpdates_) TellAboutOtherAccount();
  HRESULT result = taskFolder_->Register(WorkItemName(), xml, machineUpdates_);
  if (FAILED(result)) {
    Fail("pITaskFolder->RegisterTask", Code(result));
    return false;
  }
  registrationRefused_ = false;
  RemoveLeftoverWorkItem();
  // One task of ours: the other kind's, and those named in a language.
  RemoveOtherTaskNames(WorkItemName());
  return true;
}

bool Schedule::RemoveTask() {
  RemoveLeftoverWorkItem();
  if (!taskFolder_) return false;
  RemoveOtherTaskNames(WorkItemName());
  HRESULT result = taskFolder_->Delete(WorkItemName());
  if (SUCCEEDED(result)) return true;
  if (result != kNoTask) Fail("pITaskFolder->DeleteTask", Code(result));
  return false;
}

void Schedule::RemoveLeftoverWorkItem() {
  if (taskScheduler_) taskScheduler_->Delete(WorkItemName().c_str());
}

}  // namespace schedule
