#pragma once
// Shared set-up of the schedule tests: the English resource library, a
// clean client key and Run entry, a scripted stand-in for the dialogs, and
// the event log the schedule reports into.
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "env/settings_store.h"
#include "schedule/schedule.h"
#include "schedule/schedule_ui.h"
#include "testing/english_resources.h"
#include "testing/scratch.h"
#include "win32/handles.h"
#include "win32/resources.h"

namespace schedule_testing {

// Answers the dialogs from queues; an empty queue answers IDCANCEL.
class ScriptedUi : public schedule::ScheduleUi {
 public:
  std::deque<INT_PTR> firstRun, schedule, scheduledRun, account, confirm;
  std::deque<int> scheduledRunChoices;
  std::deque<schedule::ScheduleChoice> scheduleChoices;
  std::string userName = "root", password = "secret";
  std::vector<std::string> asked;  // which dialogs came, in order
  std::vector<bool> folderLocked, installMode;

  INT_PTR AskFirstRun() override { return Next("first run", firstRun); }
  INT_PTR AskSchedule(bool locked, schedule::ScheduleChoice& choice) override {
    folderLocked.push_back(locked);
    INT_PTR answer = Next("schedule", schedule);
    if (answer == IDOK && !scheduleChoices.empty()) {
      choice = scheduleChoices.front();
      scheduleChoices.pop_front();
    }
    return answer;
  }
  INT_PTR AskScheduledRun(bool install, int& choice) override {
    installMode.push_back(install);
    INT_PTR answer = Next("scheduled run", scheduledRun);
    choice = 0;
    if (!scheduledRunChoices.empty()) {
      choice = scheduledRunChoices.front();
      scheduledRunChoices.pop_front();
    }
    return answer;
  }
  INT_PTR AskAccount(std::string& user, std::string& pass) override {
    user = userName;
    pass = password;
    return Next("account", account);
  }
  INT_PTR Confirm(const std::string&, const std::string&) override {
    return Next("confirm", confirm);
  }
  std::vector<std::string> informed;  // the texts of the messages shown
  void Inform(const std::string& text, const std::string&) override {
    asked.push_back("inform");
    informed.push_back(text);
  }

 private:
  INT_PTR Next(const char* name, std::deque<INT_PTR>& answers) {
    asked.push_back(name);
    if (answers.empty()) return IDCANCEL;
    INT_PTR answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// A system without the Task Scheduler 2.0 (Windows XP and older): the work
// item, the network job and the Run entry.
inline schedule::TaskServiceOpening NoTaskService() { return {}; }

inline std::string DistFolder() { return testing_support::DistFolder(); }

// The English resource library as the resource module, for the texts.
using testing_support::EnglishResources;

// Removes the client's key, the Run entry and the work item.
inline void ClearScheduleState() {
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, env::kSettingsKey);
  schedule::DeleteRunValue();
  win32::ComScope com;
  win32::ComPtr<ITaskScheduler> scheduler;
  if (SUCCEEDED(schedule::CreateSystemTaskScheduler(scheduler.put()))) {
    std::string name = win32::LoadResString(1062);
    std::wstring wide(name.begin(), name.end());
    scheduler->Delete(wide.c_str());
  }
}

inline std::string RunEntry() {
  return env::ReadTextValue(schedule::kRunKey, schedule::kRunValue, HKEY_LOCAL_MACHINE);
}

inline bool RunEntryExists() {
  win32::RegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, schedule::kRunKey, 0, KEY_READ, key.put()) != 0)
    return false;
  return ::RegQueryValueExA(key.get(), schedule::kRunValue, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

inline std::string WorkItemName() { return win32::LoadResString(1062); }

}  // namespace schedule_testing
