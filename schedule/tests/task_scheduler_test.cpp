// The work item with Wine's own Task Scheduler (read back after saving), and
// with our double for the answers Wine never gives. Items saved with Wine's
// scheduler are weekly: its Schedule service, once some test has started it,
// spins on items of four or twelve weeks. Those intervals are checked on the
// double, which keeps the trigger record as given.
#include <gtest/gtest.h>

#include <memory>

#include "schedule/tests/fake_task_scheduler.h"
#include "schedule/task_names.h"
#include "schedule/tests/schedule_fixture.h"
#include "testing/folder_security_double.h"
#include "testing/scratch.h"

namespace schedule_testing {
namespace {

using schedule::Schedule;
using schedule::SchedulerMode;

// Widens each byte to one wide character, which is right only for ASCII text such as the work
// item's name.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Holds what Wine's scheduler gives back for the saved item; fields stay empty or zero for any
// getter that fails.
struct ReadBack {
  std::wstring application, parameters;
  DWORD flags = 0;
  WORD triggers = 0;
  // Zero-initialized, so it stays all zero when the item has no trigger to read.
  TASK_TRIGGER trigger{};
};

// The saved work item, read back through Wine's scheduler.
std::optional<ReadBack> ReadWorkItem() {
  win32::ComScope com;
  win32::ComPtr<ITaskScheduler> scheduler;
  // Any failure yields nullopt, which the tests read as "no saved item".
  if (FAILED(schedule::CreateSystemTaskScheduler(scheduler.put()))) return std::nullopt;
  win32::ComPtr<IUnknown> item;
  // Activate by the work item's name fails when no item of that name is stored, which is how
  // removal is checked.
  if (FAILED(scheduler->Activate(Wide(WorkItemName()).c_str(), IID_ITask, item.put())))
    return std::nullopt;
  win32::ComPtr<ITask> task;
  if (FAILED(item->QueryInterface(IID_ITask, task.put_void()))) return std::nullopt;
  ReadBack back;
  LPWSTR text = nullptr;
  if (SUCCEEDED(task->GetApplicationName(&text))) back.application = text;
  ::CoTaskMemFree(text);
  // Reset so that a failing GetParameters leaves null to free, not the pointer already freed
  // above.
  text = nullptr;
  if (SUCCEEDED(task->GetParameters(&text))) back.parameters = text;
  ::CoTaskMemFree(text);
  // Results are ignored, so a failed getter leaves the field at 0.
  task->GetFlags(&back.flags);
  task->GetTriggerCount(&back.triggers);
  win32::ComPtr<ITaskTrigger> trigger;
  if (back.triggers > 0 && SUCCEEDED(task->GetTrigger(0, trigger.put()))) {
    // The size field must be set before ITaskTrigger::GetTrigger fills the structure.
    back.trigger.cbTriggerSize = sizeof back.trigger;
    trigger->GetTrigger(&back.trigger);
  }
  return back;
}

class WorkItem : public ::testing::Test {
 protected:
  // State is cleared before and after each test so one test's saved item is not seen by the next.
  void SetUp() override {
    ASSERT_TRUE(resources_.get());
    ClearScheduleState();
    log_ = scratch_.Path("quorvex.log");
    schedule_ = NewSchedule();
  }
  void TearDown() override {
    schedule_.reset();
    ClearScheduleState();
  }
  std::unique_ptr<Schedule> NewSchedule() {
    auto s = std::make_unique<Schedule>(log_);
    // Without a Task Scheduler 2.0 service the Schedule falls back to the work item, which the
    // first test checks as SchedulerMode::TaskScheduler.
    s->SetTaskServiceFactory(NoTaskService);
    s->Report().SetQuiet(true);
    s->SetClock(&clock_);
    s->SetUi(&ui_);
    s->SetInstallFolder("C:\\Program Files\\Quorvex Test");
    s->SetLanguage("FRENCH");
    s->SetOsKind(env::NtAfter4);
    // Frequency 0, day 0 and 7:05:30 give a weekly trigger every week on Sunday at 7:05; the
    // seconds have no place in the trigger.
    s->SetFrequency(0);
    s->SetDay(0);
    s->SetTimeOfDay(7, 5, 30);
    return s;
  }
  void UseFake() {
    // Each call makes a new scheduler object over the shared fake_ state, so items saved by one
    // call are seen by the next.
    schedule_->SetTaskSchedulerFactory([this](ITaskScheduler** out) {
      *out = NewFakeTaskScheduler(fake_);
      return S_OK;
    });
  }
  std::string Log() { return testing_support::ReadFileBytes(log_); }

  EnglishResources resources_;
  testing_support::ScratchFolder scratch_;
  std::string log_;
  // The begin date of every trigger comes from this clock, so the tests expect 2026-12-09.
  schedule::FixedClock clock_{{{2026, 12, 9}, 10, 0, 0}};
  ScriptedUi ui_;
  // Shared so the recorded items, counts and scripted results outlive each scheduler the factory
  // hands out.
  std::shared_ptr<FakeTaskService> fake_ = std::make_shared<FakeTaskService>();
  std::unique_ptr<Schedule> schedule_;
};

TEST_F(WorkItem, CreateSavesTheItemWithItsProgramParametersFlagsAndTrigger) {
  ASSERT_TRUE(schedule_->Initialize());
  ASSERT_EQ(schedule_->Mode(), SchedulerMode::TaskScheduler);
  // One scripted answer for each account question; an unused answer is never read.
  ui_.account = {IDOK};
  ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
  // Wine accepts the empty account: the user is asked for one.
  EXPECT_EQ(ui_.asked, std::vector<std::string>{"account"});

  std::optional<ReadBack> back = ReadWorkItem();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->application, L"C:\\Program Files\\Quorvex Test\\Cadrelle\\Cadrelle.exe");
  EXPECT_EQ(back->parameters, L"/S /L:FRENCH");
  // Only the interactive bit is checked; other flags Wine may add are not.
  EXPECT_EQ(back->flags & TASK_FLAG_INTERACTIVE, static_cast<DWORD>(TASK_FLAG_INTERACTIVE));
  ASSERT_EQ(back->triggers, 1);
  const TASK_TRIGGER& t = back->trigger;
  EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(t.Type.Weekly.WeeksInterval, 1);
  EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 0x01);  // Sunday
  EXPECT_EQ(t.wStartHour, 7);
  EXPECT_EQ(t.wStartMinute, 5);
  EXPECT_EQ(t.wBeginYear, 2026);
  EXPECT_EQ(t.wBeginMonth, 12);
  EXPECT_EQ(t.wBeginDay, 9);
  // No end date and zero duration and interval mean the item runs once on each scheduled day.
  EXPECT_EQ(t.wEndYear, 0);
  EXPECT_EQ(t.MinutesDuration, 0u);
  EXPECT_EQ(t.MinutesInterval, 0u);
  EXPECT_EQ(Log(), "");
}

TEST_F(WorkItem, ASecondCreateReplacesTheItemAndUpdateChangesItsTrigger) {
  ASSERT_TRUE(schedule_->Initialize());
  // Two answers, one for each CreateSchedule, since each one asks for the account.
  ui_.account = {IDOK, IDOK};
  ASSERT_TRUE(schedule_->CreateSchedule());
  schedule_->SetDay(3);
  schedule_->SetFrequency(0);
  ASSERT_TRUE(schedule_->CreateSchedule());
  std::optional<ReadBack> back = ReadWorkItem();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->triggers, 1);
  // The day is a bit index: day 3 gives 1 << 3 = 0x08.
  EXPECT_EQ(back->trigger.Type.Weekly.rgfDaysOfTheWeek, 0x08);  // Wednesday
  EXPECT_EQ(back->trigger.Type.Weekly.WeeksInterval, 1);

  schedule_->SetDay(6);
  schedule_->SetTimeOfDay(23, 59, 0);
  ASSERT_TRUE(schedule_->UpdateSchedule()) << Log();
  back = ReadWorkItem();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->triggers, 1);
  EXPECT_EQ(back->trigger.Type.Weekly.WeeksInterval, 1);
  // Day 6 gives 1 << 6 = 0x40, and the change keeps a single trigger.
  EXPECT_EQ(back->trigger.Type.Weekly.rgfDaysOfTheWeek, 0x40);
  EXPECT_EQ(back->trigger.wStartHour, 23);
  EXPECT_EQ(back->trigger.wStartMinute, 59);
  // No account question on a change.
  EXPECT_EQ(ui_.asked.size(), 2u);
}

TEST_F(WorkItem, TheTriggerPerFrequencyDayAndTimeAndItsChange) {
  // With this result for the empty account no account is asked, as the test below without security
  // services shows.
  fake_->emptyAccountResult = static_cast<HRESULT>(0x80041312);
  UseFake();
  ASSERT_TRUE(schedule_->Initialize());
  // Frequency maps to the interval in weeks: 0 and 7 give 1, 1 gives 4, 2 gives 12, so 7 takes the
  // same path as 0.
  struct Case {
    int frequency, day;
    WORD interval, days;
  } cases[] = {{0, 0, 1, 0x01}, {1, 1, 4, 0x02}, {2, 2, 12, 0x04}, {1, 3, 4, 0x08},
               {2, 4, 12, 0x10}, {0, 5, 1, 0x20}, {7, 6, 1, 0x40}};
  for (const Case& c : cases) {
    schedule_->SetFrequency(c.frequency);
    schedule_->SetDay(c.day);
    ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
    // operator[] inserts an empty item when none is stored, which then fails the trigger count
    // check below.
    const SavedWorkItem& item = fake_->items[Wide(WorkItemName())];
    ASSERT_EQ(item.triggers.size(), 1u);
    EXPECT_EQ(item.triggers[0].cbTriggerSize, sizeof(TASK_TRIGGER));
    EXPECT_EQ(item.triggers[0].Type.Weekly.WeeksInterval, c.interval) << c.frequency;
    EXPECT_EQ(item.triggers[0].Type.Weekly.rgfDaysOfTheWeek, c.days) << c.day;
    EXPECT_EQ(item.triggers[0].wStartHour, 7);
    EXPECT_EQ(item.triggers[0].wStartMinute, 5);
    EXPECT_EQ(item.triggers[0].wBeginDay, 9);
  }
  // The change from every week to frequency 2 and day 1 must rewrite the trigger to 12 weeks on
  // bit 0x02.
  schedule_->SetFrequency(2);
  schedule_->SetDay(1);
  ASSERT_TRUE(schedule_->UpdateSchedule()) << Log();
  const SavedWorkItem& item = fake_->items[Wide(WorkItemName())];
  ASSERT_EQ(item.triggers.size(), 1u);
  EXPECT_EQ(item.triggers[0].Type.Weekly.WeeksInterval, 12);
  EXPECT_EQ(item.triggers[0].Type.Weekly.rgfDaysOfTheWeek, 0x02);
  // An out-of-range day makes no trigger that never fires.
  schedule_->SetDay(9);
  // Day 9 would set bit 0x200, outside the seven days, so no item is saved and the failing step is
  // logged.
  EXPECT_FALSE(schedule_->CreateSchedule());
  EXPECT_NE(Log().find("Create Trigger"), std::string::npos) << Log();
}

TEST_F(WorkItem, RemoveDeletesTheItemAndAMissingItemIsNoFailureToReport) {
  ASSERT_TRUE(schedule_->Initialize());
  ui_.account = {IDOK};
  ASSERT_TRUE(schedule_->CreateSchedule());
  EXPECT_TRUE(schedule_->RemoveSchedule());
  // A second removal finds nothing and returns false, yet logs nothing, as the empty log checks.
  EXPECT_FALSE(schedule_->RemoveSchedule());
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(ReadWorkItem());
  // Changing an item that is not there is reported.
  EXPECT_FALSE(schedule_->UpdateSchedule());
  EXPECT_NE(Log().find("m_pITaskScheduler->Activate"), std::string::npos) << Log();
}

TEST_F(WorkItem, DecliningEveryAccountSavesNothing) {
  ASSERT_TRUE(schedule_->Initialize());
  // Cancelling the account and then confirming the cancel ends creation with nothing saved.
  ui_.account = {IDCANCEL};
  ui_.confirm = {IDOK};
  EXPECT_FALSE(schedule_->CreateSchedule());
  EXPECT_EQ(ui_.asked, (std::vector<std::string>{"account", "confirm"}));
  EXPECT_FALSE(ReadWorkItem());
}

TEST_F(WorkItem, CancellingTheAccountButNotConfirmingAsksAgain) {
  UseFake();
  ASSERT_TRUE(schedule_->Initialize());
  // The first cancel is not confirmed, so the account is asked a second time and the OK saves with
  // that user.
  ui_.account = {IDCANCEL, IDOK};
  ui_.confirm = {IDCANCEL};
  ui_.userName = "operator";
  EXPECT_TRUE(schedule_->CreateSchedule());
  EXPECT_EQ(ui_.asked, (std::vector<std::string>{"account", "confirm", "account"}));
  ASSERT_EQ(fake_->items.count(Wide(WorkItemName())), 1u);
  EXPECT_EQ(fake_->items[Wide(WorkItemName())].account, L"operator");
  EXPECT_EQ(fake_->items[Wide(WorkItemName())].password, L"secret");
}

TEST_F(WorkItem, WithoutSecurityServicesNoAccountIsAsked) {
  fake_->emptyAccountResult = static_cast<HRESULT>(0x80041312);
  UseFake();
  ASSERT_TRUE(schedule_->Initialize());
  EXPECT_TRUE(schedule_->CreateSchedule());
  EXPECT_TRUE(ui_.asked.empty());
  EXPECT_EQ(fake_->saves, 1);
}

TEST_F(WorkItem, ANameThatExistsMakesWayAndTheNewItemIsConfiguredAndSaved) {
  fake_->emptyAccountResult = static_cast<HRESULT>(0x80041312);
  // An item of the name appears between CreateSchedule's own removal and
  // its NewWorkItem: Windows answers 0x80070050.
  fake_->refuseNextNewWorkItems = 1;
  UseFake();
  ASSERT_TRUE(schedule_->Initialize());
  schedule_->SetDay(2);
  ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
  EXPECT_EQ(fake_->newWorkItemCalls, 2);
  EXPECT_EQ(fake_->deletesOf[Wide(WorkItemName())], 2);
  EXPECT_EQ(fake_->saves, 1);
  const SavedWorkItem& item = fake_->items[Wide(WorkItemName())];
  EXPECT_EQ(item.application, L"C:\\Program Files\\Quorvex Test\\Cadrelle\\Cadrelle.exe");
  EXPECT_EQ(item.parameters, L"/S /L:FRENCH");
  ASSERT_EQ(item.triggers.size(), 1u);
  EXPECT_EQ(item.triggers[0].Type.Weekly.rgfDaysOfTheWeek, 0x04);
}

struct FlagsCase {
  bool machine;
  DWORD flags;
};

// Runs the fixture's tests once for each FlagsCase given below.
class WorkItemFlags : public WorkItem, public ::testing::WithParamInterface<FlagsCase> {};

// Only the user's item runs on the desktop: an installer's window from the
// machine's SYSTEM item would be one the user could work with.
TEST_P(WorkItemFlags, OnlyTheUsersItemIsInteractiveWhenMadeAndWhenChanged) {
  fake_->emptyAccountResult = static_cast<HRESULT>(0x80041312);
  UseFake();
  schedule_->SetMachineUpdates(GetParam().machine);
  ASSERT_TRUE(schedule_->Initialize());
  ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
  // The machine's schedule is saved under its own name, the user's under kTaskName.
  const std::wstring name = GetParam().machine ? schedule::kMachineTaskName : schedule::kTaskName;
  ASSERT_EQ(fake_->items.count(name), 1u);
  EXPECT_EQ(fake_->items[name].flags, GetParam().flags);
  // Flags are spoiled by hand so the check after UpdateSchedule shows they are set again, not
  // kept.
  fake_->items[name].flags = 0xFFFF;
  schedule_->SetDay(3);
  ASSERT_TRUE(schedule_->UpdateSchedule()) << Log();
  EXPECT_EQ(fake_->items[name].flags, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(BothAccounts, WorkItemFlags,
                         ::testing::Values(FlagsCase{false, TASK_FLAG_INTERACTIVE},
                                           FlagsCase{true, 0}));

TEST_F(WorkItem, SaveFailures) {
  fake_->emptyAccountResult = static_cast<HRESULT>(0x80041312);
  // ERROR_FILE_EXISTS as an HRESULT is 0x80070050, the same answer as when a name already exists.
  fake_->saveResult = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  UseFake();
  ASSERT_TRUE(schedule_->Initialize());
  EXPECT_FALSE(schedule_->CreateSchedule());
  EXPECT_EQ(Log(), "") << "0x80070050 on a new item's save is not reported";
  // An empty item is planted so UpdateSchedule can activate one and reach the failing save.
  fake_->items[Wide(WorkItemName())] = {};
  EXPECT_FALSE(schedule_->UpdateSchedule());
  EXPECT_NE(Log().find("pIPF->Save"), std::string::npos) << Log();
}

TEST_F(WorkItem, AProgramPathThatDoesNotFitMakesNoItem) {
  UseFake();
  // Past the installation folder check (which refuses a path it cannot
  // read), to the work item's own refusal.
  testing_support::FakeFolderSecurity lists;
  // The double lets the installation folder check pass, so the long path reaches the work item.
  schedule_->SetFolderSecurity(&lists);
  // Three characters plus 297 make a 300-character folder, beyond MAX_PATH of 260, before the
  // program's own path is even added.
  schedule_->SetInstallFolder("C:\\" + std::string(297, 'x'));
  ASSERT_TRUE(schedule_->Initialize());
  EXPECT_FALSE(schedule_->CreateSchedule());
  EXPECT_TRUE(fake_->items.empty());
  // The failure is logged at the step that sets the application name, and nothing is saved.
  EXPECT_NE(Log().find("Set application name"), std::string::npos) << Log();
}

}  // namespace
}  // namespace schedule_testing
