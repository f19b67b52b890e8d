#pragma once
// A Task Scheduler of our own for the paths Wine's cannot produce: a name
// that already exists (0x80070050), a system without security services
// (0x80041312), and the account that is finally set. It keeps saved work
// items in memory.
#include <windows.h>
#include <mstask.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace schedule_testing {

struct SavedWorkItem {
  std::wstring application, parameters, account, password;
  DWORD flags = 0;
  std::vector<TASK_TRIGGER> triggers;
};

struct FakeTaskService {
  // What NewWorkItem says when the name is taken (Windows: 0x80070050).
  bool refuseExistingName = true;
  // So many next NewWorkItem calls answer 0x80070050 whatever is saved.
  int refuseNextNewWorkItems = 0;
  // The answer to SetAccountInformation with an empty account.
  HRESULT emptyAccountResult = S_OK;
  HRESULT saveResult = S_OK;

  std::map<std::wstring, SavedWorkItem> items;
  int newWorkItemCalls = 0;
  std::map<std::wstring, int> deletesOf;  // by name
  int saves = 0;
  std::vector<std::wstring> accountsSet;
};

// A scheduler object with one reference, for Schedule::SetTaskSchedulerFactory.
ITaskScheduler* NewFakeTaskScheduler(std::shared_ptr<FakeTaskService> service);

}  // namespace schedule_testing
