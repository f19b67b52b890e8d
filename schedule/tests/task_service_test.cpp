// The schedule as a Task Scheduler 2.0 task with Wine's scheduler: set-up
// registers it by name, a change leaves one task, switching off removes it,
// and a work item of an earlier version goes. Wine keeps the task's name
// but none of its definition (triggers, principal and command read back
// empty), so what the task holds is checked in the native test of the XML.
// A refused registration comes from a double of the root folder.
#include <gtest/gtest.h>

#include <set>

#include "env/settings_store.h"
#include "schedule/set_up_schedule.h"
#include "schedule/tests/installed_client_fixture.h"
#include "testing/scratch.h"
#include "testing/windows.h"
#include "win32/dialog.h"
#include "win32/files.h"

namespace schedule_testing {
namespace {

using env::StartFlags;
using schedule::ScheduleChoice;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string TasksFolder() {
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  return std::string(system) + "\\tasks";
}

std::set<std::string> TaskFiles() {
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((TasksFolder() + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return names;
}

// The task's file, which the service writes for every registered task.
bool TaskExists() { return win32::PathExists(TasksFolder() + "\\" + WorkItemName()); }

bool WorkItemExists() {
  win32::ComScope com;
  win32::ComPtr<ITaskScheduler> scheduler;
  if (FAILED(schedule::CreateSystemTaskScheduler(scheduler.put()))) return false;
  win32::ComPtr<IUnknown> item;
  return SUCCEEDED(scheduler->Activate(Wide(WorkItemName()).c_str(), IID_ITask, item.put()));
}

// A weekly work item as an earlier version saved it.
void SaveLeftoverWorkItem(const std::string& installFolder) {
  schedule::Schedule old(testing_support::ScratchFolder().Path("old.log"));
  old.Report().SetQuiet(true);
  old.SetTaskServiceFactory(NoTaskService);
  old.SetInstallFolder(installFolder);
  old.SetLanguage("ENGLISH");
  old.SetFrequency(0);
  ScriptedUi ui;
  ui.account = {IDOK};
  old.SetUi(&ui);
  old.Initialize();
  ASSERT_EQ(old.Mode(), schedule::SchedulerMode::TaskScheduler);
  ASSERT_TRUE(old.CreateSchedule());
}

// The root folder of a system that refuses every registration.
class RefusingFolder : public schedule::TaskFolder {
 public:
  HRESULT Register(const std::wstring&, const std::wstring&, bool) override {
    return E_ACCESSDENIED;
  }
  HRESULT Delete(const std::wstring&) override { return static_cast<HRESULT>(0x80070002); }
  bool Has(const std::wstring&) override { return false; }
};

class TaskService : public InstalledClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.get());
    ClearScheduleState();
    RemoveTask();
    // The client is already where the schedule starts it.
    PlaceInstalledClient();
    services_.prepare = [this](schedule::Schedule& s) {
      s.Report().SetQuiet(quiet_);
      s.SetClock(&clock_);
      s.SetServiceStartPause(0);
      if (refuse_) {
        s.SetTaskServiceFactory([] {
          schedule::TaskServiceOpening opening;
          opening.available = true;
          opening.result = S_OK;
          opening.folder = std::make_unique<RefusingFolder>();
          return opening;
        });
      }
    };
  }
  void TearDown() override {
    RemoveTask();
    ClearScheduleState();
  }
  static void RemoveTask() {
    win32::ComScope com;
    schedule::TaskServiceOpening service = schedule::OpenSystemTaskService();
    if (service.folder) service.folder->Delete(Wide(WorkItemName()));
  }
  // A scheduled start on its date, answered "change" with the given choice,
  // then "not now".
  int ChangeTo(const ScheduleChoice& choice) {
    ui_.schedule = {IDOK};
    ui_.scheduleChoices = {choice};
    return StartOnTheDueDate({3, 1});
  }
  int SwitchOff() { return StartOnTheDueDate({2}); }

  bool quiet_ = true;
  bool refuse_ = false;
};

TEST_F(TaskService, SetUpRegistersTheTaskByNameWithoutAskingForAnAccount) {
  std::set<std::string> before = TaskFiles();
  EXPECT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_TRUE(TaskExists()) << Log();
  // The interactive token needs no password: the account is never asked.
  EXPECT_EQ(ui_.asked, std::vector<std::string>{"schedule"});
  EXPECT_FALSE(WorkItemExists());
  // The task's logon trigger starts the client at logon: no Run entry,
  // which Windows ignores for a program that needs elevation.
  EXPECT_FALSE(RunEntryExists());
  EXPECT_EQ(Number("Frequency"), 0);
  EXPECT_EQ(Number("Day"), 1);
  EXPECT_EQ(env::ReadSetting("InstallDir"), scratch_.Path("app"));
  std::set<std::string> after = TaskFiles();
  before.insert(WorkItemName());
  EXPECT_EQ(after, before);
}

TEST_F(TaskService, AChangeLeavesExactlyOneTaskAndSwitchingOffRemovesIt) {
  std::set<std::string> before = TaskFiles();
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_EQ(ChangeTo(Choice(2, 5)), 0) << Log();
  EXPECT_TRUE(TaskExists());
  std::set<std::string> once = before;
  once.insert(WorkItemName());
  EXPECT_EQ(TaskFiles(), once);
  EXPECT_EQ(Number("Frequency"), 2);
  EXPECT_EQ(Number("Day"), 5);
  EXPECT_EQ(env::ReadSetting("Disable"), "0");

  EXPECT_EQ(SwitchOff(), 0);
  EXPECT_FALSE(TaskExists());
  EXPECT_EQ(TaskFiles(), before);
  EXPECT_FALSE(RunEntryExists());
  EXPECT_EQ(env::ReadSetting("Disable"), "1");

  // Switched back on through a change: registered again.
  EXPECT_EQ(ChangeTo(Choice(1, 3)), 0) << Log();
  EXPECT_TRUE(TaskExists());
  EXPECT_EQ(TaskFiles(), once);
}

TEST_F(TaskService, AWorkItemOfAnEarlierVersionIsGoneAfterTheSetUp) {
  SaveLeftoverWorkItem(scratch_.Path("app"));
  ASSERT_TRUE(WorkItemExists());
  EXPECT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_TRUE(TaskExists());
  EXPECT_FALSE(WorkItemExists());
}

TEST_F(TaskService, AChangeAlsoRemovesAWorkItemOfAnEarlierVersion) {
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  SaveLeftoverWorkItem(scratch_.Path("app"));
  ASSERT_TRUE(WorkItemExists());
  ChangeTo(Choice(0, 2));
  EXPECT_TRUE(TaskExists());
  EXPECT_FALSE(WorkItemExists());
}

TEST_F(TaskService, ARefusedRegistrationIsShownAndLoggedAndNothingIsStored) {
  // What an earlier, working set-up stored.
  env::WriteNumberValue(env::kSettingsKey, "Frequency", 2, HKEY_LOCAL_MACHINE);
  env::WriteNumberValue(env::kSettingsKey, "Day", 3, HKEY_LOCAL_MACHINE);
  env::WriteNumberValue(env::kSettingsKey, "Hour", 18, HKEY_LOCAL_MACHINE);
  env::WriteNumberValue(env::kSettingsKey, "Minute", 30, HKEY_LOCAL_MACHINE);
  env::WriteSetting("NextYearRun", "2027");
  refuse_ = true;
  quiet_ = false;
  const std::string caption = win32::LoadResString(1059) + "pITaskFolder->RegisterTask";
  std::string shown;
  testing_support::WindowAnswerer box(caption, [&](HWND window) {
    shown = testing_support::MessageBoxText(window);
    ::PostMessageA(window, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SetUpWith(Choice(0, 1)), 0);
  EXPECT_TRUE(box.Found());
  // The scheduler's own result, as the work item's failures are shown.
  EXPECT_NE(shown.find("#" + std::to_string(static_cast<long>(E_ACCESSDENIED))), std::string::npos)
      << shown;
  EXPECT_NE(Log().find(caption + " : "), std::string::npos) << Log();
  EXPECT_EQ(Number("Frequency"), 2);
  EXPECT_EQ(Number("Day"), 3);
  EXPECT_EQ(Number("Hour"), 18);
  EXPECT_EQ(Number("Minute"), 30);
  EXPECT_EQ(env::ReadSetting("NextYearRun"), "2027");
  EXPECT_EQ(env::ReadSetting("InstallDir"), "");
  EXPECT_FALSE(RunEntryExists());
}

TEST_F(TaskService, ARefusedChangeKeepsTheStoredScheduleAndSaysSoOnce) {
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  std::string stored = env::ReadSetting("NextDayRun");
  refuse_ = true;
  EXPECT_EQ(ChangeTo(Choice(2, 5)), 0);
  EXPECT_EQ(Number("Frequency"), 0);
  EXPECT_EQ(Number("Day"), 1);
  std::string log = Log();
  const std::string caption = win32::LoadResString(1059) + "pITaskFolder->RegisterTask";
  size_t first = log.find(caption);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(caption, first + 1), std::string::npos) << log;
}

TEST_F(TaskService, OnASystemWithoutTheTaskService2TheWorkItemIsMadeAsBefore) {
  services_.prepare = [this, prepare = services_.prepare](schedule::Schedule& s) {
    prepare(s);
    s.SetTaskServiceFactory(NoTaskService);
  };
  ui_.account = {IDOK};
  EXPECT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_TRUE(WorkItemExists());
  EXPECT_FALSE(TaskExists());
  EXPECT_TRUE(RunEntryExists());
}

TEST_F(TaskService, TheClientsOwnUiShowsANoticeAsAMessageTheUserCloses) {
  const std::string title = win32::LoadResString(1100);
  ASSERT_FALSE(title.empty());
  std::string shown;
  testing_support::WindowAnswerer box(title, [&](HWND window) {
    shown = testing_support::MessageBoxText(window);
    ::PostMessageA(window, WM_COMMAND, IDOK, 0);
  });
  schedule::MakeDialogUi(environment_.LogFile())->Inform("Set up for OFFICE\\helpdesk.", title);
  EXPECT_TRUE(box.Found());
  EXPECT_NE(shown.find("Set up for OFFICE\\helpdesk."), std::string::npos) << shown;
}

TEST_F(TaskService, InAWindowlessRunTheNoticeShowsNoBoxAndWaitsOnNobody) {
  const std::string title = win32::LoadResString(1100);
  ASSERT_FALSE(title.empty());
  win32::SetWindowlessDialogs(true);
  bool found = false;
  {
    testing_support::WindowAnswerer box(
        title, [](HWND window) { ::PostMessageA(window, WM_COMMAND, IDOK, 0); }, 3000);
    schedule::MakeDialogUi(environment_.LogFile())->Inform("Set up for OFFICE\\helpdesk.", title);
    found = box.Found();
  }
  win32::SetWindowlessDialogs(false);
  EXPECT_FALSE(found);
}

}  // namespace
}  // namespace schedule_testing
