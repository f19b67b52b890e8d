#include "schedule/tests/fake_task_scheduler.h"

// COM objects are destroyed through Release, never through an interface
// pointer: the interfaces have no virtual destructor by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace schedule_testing {

namespace {

// The count starts at 1, so whoever calls new holds the first reference. The object deletes itself
// when the count reaches zero, and the virtual destructor makes that delete reach the most-derived
// fake.
template <typename Base>
class RefCounted : public Base {
 public:
  ULONG WINAPI AddRef() override { return ++references_; }
  ULONG WINAPI Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  virtual ~RefCounted() = default;

 private:
  ULONG references_ = 1;
};

class FakeTrigger : public RefCounted<ITaskTrigger> {
 public:
  // The slot points into the owning task's trigger list; SetTrigger and GetTrigger copy the whole
  // record in and out of it.
  explicit FakeTrigger(TASK_TRIGGER* slot) : slot_(slot) {}
  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_ITaskTrigger) {
      AddRef();
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT WINAPI SetTrigger(const PTASK_TRIGGER trigger) override {
    *slot_ = *trigger;
    return S_OK;
  }
  HRESULT WINAPI GetTrigger(PTASK_TRIGGER trigger) override {
    *trigger = *slot_;
    return S_OK;
  }
  HRESULT WINAPI GetTriggerString(LPWSTR*) override { return E_NOTIMPL; }

 private:
  TASK_TRIGGER* slot_;
};

// One object serves both ITask and IPersistFile. QueryInterface returns the pointer cast to the
// matching base, and both interfaces share a single reference count.
class FakeTask : public RefCounted<ITask>, public IPersistFile {
 public:
  FakeTask(std::shared_ptr<FakeTaskService> service, std::wstring name, SavedWorkItem item)
      : service_(std::move(service)), name_(std::move(name)), item_(std::move(item)) {
    // Reserving space up front keeps the triggers from moving in memory, so the slot pointers held
    // by FakeTrigger stay valid. CreateTrigger refuses to grow the list beyond this capacity.
    item_.triggers.reserve(8);
  }

  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_ITask || iid == IID_IScheduledWorkItem) {
      AddRef();
      *out = static_cast<ITask*>(this);
      return S_OK;
    }
    if (iid == IID_IPersistFile || iid == IID_IPersist) {
      AddRef();
      *out = static_cast<IPersistFile*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // These two methods override AddRef and Release in both bases, so references taken through
  // IPersistFile count against the same object.
  ULONG WINAPI AddRef() override { return RefCounted<ITask>::AddRef(); }
  ULONG WINAPI Release() override { return RefCounted<ITask>::Release(); }

  // IScheduledWorkItem
  HRESULT WINAPI CreateTrigger(WORD* index, ITaskTrigger** trigger) override {
    if (item_.triggers.size() == item_.triggers.capacity()) return E_OUTOFMEMORY;
    item_.triggers.push_back(TASK_TRIGGER{});
    *index = static_cast<WORD>(item_.triggers.size() - 1);
    *trigger = new FakeTrigger(&item_.triggers.back());
    return S_OK;
  }
  // UpdateWorkItem's configure step removes trigger 0 here before adding the new one, so a
  // re-saved item keeps a single trigger.
  HRESULT WINAPI DeleteTrigger(WORD index) override {
    if (index >= item_.triggers.size()) return E_INVALIDARG;
    item_.triggers.erase(item_.triggers.begin() + index);
    return S_OK;
  }
  HRESULT WINAPI GetTriggerCount(WORD* count) override {
    *count = static_cast<WORD>(item_.triggers.size());
    return S_OK;
  }
  HRESULT WINAPI GetTrigger(WORD, ITaskTrigger**) override { return E_NOTIMPL; }
  HRESULT WINAPI GetTriggerString(WORD, LPWSTR*) override { return E_NOTIMPL; }
  HRESULT WINAPI GetRunTimes(const LPSYSTEMTIME, const LPSYSTEMTIME, WORD*, LPSYSTEMTIME*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetNextRunTime(SYSTEMTIME*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetIdleWait(WORD, WORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetIdleWait(WORD*, WORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI Run() override { return E_NOTIMPL; }
  HRESULT WINAPI Terminate() override { return E_NOTIMPL; }
  HRESULT WINAPI EditWorkItem(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetMostRecentRunTime(SYSTEMTIME*) override { return E_NOTIMPL; }
  HRESULT WINAPI GetStatus(HRESULT*) override { return E_NOTIMPL; }
  HRESULT WINAPI GetExitCode(DWORD*) override { return E_NOTIMPL; }
  // The comment is accepted and thrown away; tests do not look at it.
  HRESULT WINAPI SetComment(LPCWSTR) override { return S_OK; }
  HRESULT WINAPI GetComment(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetCreator(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT WINAPI GetCreator(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetWorkItemData(WORD, BYTE[]) override { return E_NOTIMPL; }
  HRESULT WINAPI GetWorkItemData(WORD*, BYTE**) override { return E_NOTIMPL; }
  HRESULT WINAPI SetErrorRetryCount(WORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetErrorRetryCount(WORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetErrorRetryInterval(WORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetErrorRetryInterval(WORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetFlags(DWORD flags) override {
    item_.flags = flags;
    return S_OK;
  }
  HRESULT WINAPI GetFlags(DWORD* flags) override {
    *flags = item_.flags;
    return S_OK;
  }
  // Every name tried is recorded, including the empty name used for the system account. The empty
  // name gets emptyAccountResult, so a test can answer with success, the no-security code or a
  // failure. Only a non-empty name is stored, and a null password is stored as empty text.
  HRESULT WINAPI SetAccountInformation(LPCWSTR account, LPCWSTR password) override {
    std::wstring name = account ? account : L"";
    service_->accountsSet.push_back(name);
    if (name.empty()) return service_->emptyAccountResult;
    item_.account = name;
    item_.password = password ? password : L"";
    return S_OK;
  }
  HRESULT WINAPI GetAccountInformation(LPWSTR*) override { return E_NOTIMPL; }

  // ITask
  HRESULT WINAPI SetApplicationName(LPCWSTR name) override {
    item_.application = name;
    return S_OK;
  }
  HRESULT WINAPI GetApplicationName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetParameters(LPCWSTR parameters) override {
    item_.parameters = parameters;
    return S_OK;
  }
  HRESULT WINAPI GetParameters(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetWorkingDirectory(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT WINAPI GetWorkingDirectory(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetPriority(DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetPriority(DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetTaskFlags(DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetTaskFlags(DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetMaxRunTime(DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetMaxRunTime(DWORD*) override { return E_NOTIMPL; }

  // IPersistFile
  HRESULT WINAPI GetClassID(CLSID* id) override {
    *id = CLSID_CTask;
    return S_OK;
  }
  HRESULT WINAPI IsDirty() override { return S_OK; }
  HRESULT WINAPI Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  // An injected failure returns before the save is counted. On success the task's copy replaces
  // whatever is stored under its name.
  HRESULT WINAPI Save(LPCOLESTR, BOOL) override {
    if (FAILED(service_->saveResult)) return service_->saveResult;
    ++service_->saves;
    service_->items[name_] = item_;
    return S_OK;
  }
  HRESULT WINAPI SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT WINAPI GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

 private:
  std::shared_ptr<FakeTaskService> service_;
  std::wstring name_;
  SavedWorkItem item_;
};

class FakeScheduler : public RefCounted<ITaskScheduler> {
 public:
  explicit FakeScheduler(std::shared_ptr<FakeTaskService> service) : service_(std::move(service)) {}
  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_ITaskScheduler) {
      AddRef();
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT WINAPI SetTargetComputer(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT WINAPI GetTargetComputer(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT WINAPI Enum(IEnumWorkItems**) override { return E_NOTIMPL; }
  // An unknown name gives the same file-not-found code that the backend treats as a missing item.
  // The found item is copied into the new task, so unsaved changes never touch the stored item.
  HRESULT WINAPI Activate(LPCWSTR name, REFIID iid, IUnknown** out) override {
    auto found = service_->items.find(name);
    if (found == service_->items.end()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    FakeTask* task = new FakeTask(service_, name, found->second);
    HRESULT result = task->QueryInterface(iid, reinterpret_cast<void**>(out));
    // This drops the reference from new, leaving only the one QueryInterface gave the caller. If
    // QueryInterface failed, the task is deleted here.
    task->Release();
    return result;
  }
  // Every attempt is counted by name, even for a name that is not stored.
  HRESULT WINAPI Delete(LPCWSTR name) override {
    ++service_->deletesOf[name];
    return service_->items.erase(name) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  // refuseNextNewWorkItems answers "exists" for that many calls in a row. refuseExistingName
  // answers "exists" only while an item of that name is saved. Otherwise the new task starts empty
  // and is stored only once it is saved.
  HRESULT WINAPI NewWorkItem(LPCWSTR name, REFCLSID, REFIID iid, IUnknown** out) override {
    ++service_->newWorkItemCalls;
    if (service_->refuseNextNewWorkItems > 0) {
      --service_->refuseNextNewWorkItems;
      return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    }
    if (service_->refuseExistingName && service_->items.count(name))
      return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    FakeTask* task = new FakeTask(service_, name, {});
    HRESULT result = task->QueryInterface(iid, reinterpret_cast<void**>(out));
    task->Release();
    return result;
  }
  HRESULT WINAPI AddWorkItem(LPCWSTR, IScheduledWorkItem*) override { return E_NOTIMPL; }
  HRESULT WINAPI IsOfType(LPCWSTR, REFIID) override { return E_NOTIMPL; }

 private:
  std::shared_ptr<FakeTaskService> service_;
};

}  // namespace

// The returned scheduler carries the single reference from construction, which the caller
// releases.
ITaskScheduler* NewFakeTaskScheduler(std::shared_ptr<FakeTaskService> service) {
  return new FakeScheduler(std::move(service));
}

}  // namespace schedule_testing
