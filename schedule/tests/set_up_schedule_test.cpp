// The schedule step's decisions with scripted answers and a fixed clock:
// set-up, the due check, the week counter, switch off and change.
#include <gtest/gtest.h>

#include "schedule/set_up_schedule.h"
#include "schedule/tests/fake_task_scheduler.h"
#include "schedule/tests/schedule_fixture.h"
#include "testing/folder_security_double.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace schedule_testing {
namespace {

using env::StartFlags;
using schedule::ScheduleChoice;

// The installed client's catalogue: the program under [Cadrelle] and the English library under
// [Cadrelle\ENGLISH], both with version 1. Set-up copies what it lists.
constexpr char kInstalledCatalogue[] =
    "[Cadrelle]\r\nCadrelle\\Cadrelle.exe=1\r\n"
    "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1\r\n";

// Runs the whole schedule step through SetUpSchedule. The installed client lives in scratch, the
// answers are scripted, the clock is fixed at 20 December 2026 09:00, and a fake Task Scheduler
// keeps registered work items in fake_ where the tests can read them.
class Step : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.get());
    ClearScheduleState();
    environment_.SetLanguage("ENGLISH");
    environment_.SetOsKind(env::NtAfter4);
    environment_.SetLogFile(scratch_.Path("quorvex.log"));
    // The installed client that set-up copies from.
    environment_.SetInstallFolder(scratch_.Path("installed") + "\\");
    ::CreateDirectoryA(scratch_.Path("installed").c_str(), nullptr);
    ::CreateDirectoryA(scratch_.Path("installed\\Cadrelle").c_str(), nullptr);
    ::CreateDirectoryA(scratch_.Path("installed\\Cadrelle\\ENGLISH").c_str(), nullptr);
    // The program and library are the two bytes MZ; the tests only compare contents and check that
    // files exist.
    testing_support::WriteFileBytes(scratch_.Path("installed\\Cadrelle\\Cadrelle.exe"), "MZ");
    testing_support::WriteFileBytes(scratch_.Path("installed\\Cadrelle\\ENGLISH\\gelvane.dll"),
                                    "MZ");
    testing_support::WriteFileBytes(scratch_.Path("installed\\versions.ini"), kInstalledCatalogue);
    // Lists which folders the schedule set-up places: the client folder and its language folder,
    // with $(LANGUAGE) left for the step to fill in.
    testing_support::WriteFileBytes(scratch_.Path("installed\\directories.ini"),
                                    "[ScheduleUpdate]\r\nCadrelle=\r\nCadrelle\\$(LANGUAGE)=\r\n");
    fake_->emptyAccountResult = static_cast<HRESULT>(0x80041312);
    services_.ui = &ui_;
    // Called on each Schedule the step makes, before it is used. It silences the report, sets the
    // clock, removes the service wait, offers no Task Service so the fake work-item scheduler is
    // chosen, and hands out fake schedulers.
    services_.prepare = [this](schedule::Schedule& s) {
      s.Report().SetQuiet(true);
      s.SetClock(&clock_);
      s.SetServiceStartPause(0);
      s.SetTaskServiceFactory(NoTaskService);
      s.SetTaskSchedulerFactory([this](ITaskScheduler** out) {
        *out = NewFakeTaskScheduler(fake_);
        return S_OK;
      });
    };
  }
  void TearDown() override { ClearScheduleState(); }

  // Every fourth week (frequency 1) on day 0 at 07:05, the same numbers as the Settings tests, so
  // 20 December gives a next run on 17 January.
  ScheduleChoice Choice(const std::string& folder) {
    ScheduleChoice choice;
    choice.frequency = 1;
    choice.day = 0;
    choice.hour = 7;
    choice.minute = 5;
    choice.folder = folder;
    return choice;
  }
  // Returns 1 when the start goes on and 0 when it ends. flags_ is updated in place, and the tests
  // read runUpdate, installMode and scheduleUpdateRun from it afterwards.
  int Run() { return schedule::SetUpSchedule(flags_, environment_, services_); }
  void StoreNextRun(int year, int month, int day) {
    env::WriteSetting("NextYearRun", std::to_string(year));
    env::WriteSetting("NextMonthRun", std::to_string(month));
    env::WriteSetting("NextDayRun", std::to_string(day));
  }
  std::wstring ItemName() {
    std::string name = WorkItemName();
    return std::wstring(name.begin(), name.end());
  }

  EnglishResources resources_;
  testing_support::ScratchFolder scratch_;
  env::RunEnvironment environment_;
  StartFlags flags_;
  ScriptedUi ui_;
  schedule::FixedClock clock_{{{2026, 12, 20}, 9, 0, 0}};
  std::shared_ptr<FakeTaskService> fake_ = std::make_shared<FakeTaskService>();
  schedule::ScheduleStepServices services_;
};

TEST_F(Step, SetUpPlacesTheClientAndRegistersTheSchedule) {
  flags_.setUpMode = true;
  std::string target = scratch_.Path("chosen\\Quorvex");
  ui_.schedule = {IDOK};
  // The chosen folder has a trailing backslash, but InstallDir and the Run entry below use it
  // without one.
  ui_.scheduleChoices = {Choice(target + "\\")};
  EXPECT_EQ(Run(), 1) << testing_support::ReadFileBytes(environment_.LogFile());
  EXPECT_TRUE(flags_.scheduleUpdateRun);
  EXPECT_EQ(testing_support::ReadFileBytes(target + "\\Cadrelle\\Cadrelle.exe"), "MZ");
  EXPECT_TRUE(win32::PathExists(target + "\\versions.ini"));
  EXPECT_TRUE(win32::PathExists(target + "\\directories.ini"));
  EXPECT_EQ(env::ReadSetting("InstallDir"), target);
  EXPECT_EQ(RunEntry(), target + "\\Cadrelle\\Cadrelle.exe /S /L:ENGLISH");
  ASSERT_EQ(fake_->items.count(ItemName()), 1u);
  // Frequency 1 becomes a weekly trigger every 4 weeks, and NextDayRun 17 is 20 December plus 28
  // days.
  EXPECT_EQ(fake_->items[ItemName()].triggers[0].Type.Weekly.WeeksInterval, 4);
  EXPECT_EQ(env::ReadSetting("NextDayRun"), "17");
  std::string log = testing_support::ReadFileBytes(environment_.LogFile());
  EXPECT_NE(log.find(win32::LoadResString(1057)), std::string::npos) << log;
  EXPECT_NE(log.find(win32::LoadResString(1058)), std::string::npos) << log;
}

TEST_F(Step, CancelInTheScheduleDialogEndsWithoutARun) {
  flags_.setUpMode = true;
  flags_.runUpdate = true;
  // Cancel ends with 0 even though runUpdate was asked for, and stores nothing.
  ui_.schedule = {IDCANCEL};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(env::ReadSetting("InstallDir"), "");
}

TEST_F(Step, WithoutTheInstalledCatalogueNothingIsRegistered) {
  ::DeleteFileA(scratch_.Path("installed\\versions.ini").c_str());
  flags_.setUpMode = true;
  ui_.schedule = {IDOK};
  ui_.scheduleChoices = {Choice(scratch_.Path("chosen"))};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(env::ReadSetting("InstallDir"), "");
  EXPECT_FALSE(RunEntryExists());
}

// A catalogue that lists the client's program or its library nowhere places
// nothing of it: the set-up says so, with the missing path, and registers no
// schedule that would start nothing.
TEST_F(Step, APlacementWithoutTheClientRegistersNothingAndSaysWhy) {
  struct Case {
    const char* what;
    const char* catalogue;
    const char* missing;
  } cases[] = {
      {"no program", "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1\r\n",
       "\\Cadrelle\\Cadrelle.exe"},
      {"no library", "[Cadrelle]\r\nCadrelle\\Cadrelle.exe=1\r\n",
       "\\Cadrelle\\ENGLISH\\gelvane.dll"},
      {"only the root", "[Root]\r\nversions.ini=1\r\n", "\\Cadrelle\\Cadrelle.exe"},
  };
  // round gives each case its own target folder, so files placed by an earlier case cannot satisfy
  // a later one.
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScheduleState();
    ::DeleteFileA(environment_.LogFile().c_str());
    testing_support::WriteFileBytes(scratch_.Path("installed\\versions.ini"), c.catalogue);
    flags_ = StartFlags();
    flags_.setUpMode = true;
    std::string target = scratch_.Path("chosen" + std::to_string(round++));
    ui_.schedule = {IDOK};
    ui_.scheduleChoices = {Choice(target)};
    // Each case must name the first missing file under its own target, for example
    // target\Cadrelle\Cadrelle.exe when the catalogue lists only the library.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(env::ReadSetting("InstallDir"), "");
    EXPECT_FALSE(RunEntryExists());
    EXPECT_EQ(fake_->items.count(ItemName()), 0u);
    std::string log = testing_support::ReadFileBytes(environment_.LogFile());
    EXPECT_NE(log.find(target + c.missing), std::string::npos) << log;
  }
}

TEST_F(Step, FirstRunChoices) {
  flags_.installMode = true;
  // Cancel at the first-run dialog means updating now: the start goes on with runUpdate set and is
  // not treated as scheduled.
  ui_.firstRun = {IDCANCEL};  // update now
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(flags_.runUpdate);
  EXPECT_FALSE(flags_.scheduledRun);

  StartFlags fresh;
  flags_ = fresh;
  flags_.installMode = flags_.installSwitch = true;
  ui_.asked.clear();
  ui_.firstRun = {IDOK};  // set up first
  ui_.schedule = {IDOK};
  ui_.scheduleChoices = {Choice(scratch_.Path("first"))};
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ui_.asked, (std::vector<std::string>{"first run", "schedule"}));
  // With installSwitch set, the schedule dialog is asked with its folder locked; the chosen folder
  // is still what gets stored.
  EXPECT_EQ(ui_.folderLocked, std::vector<bool>{true});
  EXPECT_EQ(env::ReadSetting("InstallDir"), scratch_.Path("first"));
}

TEST_F(Step, AScheduledStartTheDayBeforeEndsWithoutAskingOnTheDateItAsks) {
  // The stored date, 21 December, is one day after the clock, so a scheduled start ends with 0
  // before any dialog.
  StoreNextRun(2026, 12, 21);
  flags_.scheduledRun = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ui_.asked.empty());

  clock_.Set({{2026, 12, 21}, 3, 0, 0});
  ui_.scheduledRun = {IDOK};
  ui_.scheduledRunChoices = {0};
  // On the date, choice 0 at the scheduled-run dialog goes on to an update run and sets
  // installMode.
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ui_.asked, std::vector<std::string>{"scheduled run"});
  EXPECT_TRUE(flags_.runUpdate);
  EXPECT_TRUE(flags_.installMode);
}

TEST_F(Step, WithoutTheScheduledFlagTheDateIsIgnored) {
  // A start without scheduledRun never reads the stored date, even one years ahead, and goes on
  // with 1.
  StoreNextRun(2030, 1, 1);
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(ui_.asked.empty());
}

TEST_F(Step, TheWeekCounterOnWindowsNt4) {
  environment_.SetOsKind(env::WinNT);
  // On WinNT the network job starts the client every week. The stored date is long past, so only
  // the week counter decides when to ask.
  StoreNextRun(2026, 1, 1);
  env::WriteNumberValue(env::kSettingsKey, "Frequency", 1, HKEY_LOCAL_MACHINE);
  env::WriteNumberValue(env::kSettingsKey, "WhatWeek", 1, HKEY_LOCAL_MACHINE);
  for (int start = 0; start < 8; ++start) {
    flags_ = StartFlags{};
    flags_.scheduledRun = true;
    ui_.scheduledRun = {IDOK};
    // Every fourth start asks; with choice 1 ("not now") the step ends, and the counter is back at
    // 1 after eight starts.
    ui_.scheduledRunChoices = {1};  // not now
    Run();
  }
  // The dialog comes on the fourth and eighth start only.
  EXPECT_EQ(ui_.asked.size(), 2u);
  EXPECT_EQ(env::ReadSmallNumber(env::kSettingsKey, "WhatWeek", HKEY_LOCAL_MACHINE), 1);
}

TEST_F(Step, SwitchOffRemovesTheScheduleAndChangeMakesItAgain) {
  env::WriteSetting("InstallDir", scratch_.Path("installed"));
  schedule::Schedule s(environment_.LogFile());
  services_.prepare(s);
  s.SetInstallFolder(scratch_.Path("installed"));
  s.SetLanguage("ENGLISH");
  s.Initialize();
  // A schedule to switch off, made the way the step makes one: a work item in the fake and a Run
  // entry.
  ASSERT_TRUE(s.CreateSchedule());
  s.WriteSchedule();
  ASSERT_TRUE(RunEntryExists());

  StoreNextRun(2026, 12, 1);
  flags_.scheduledRun = true;
  ui_.scheduledRun = {IDOK};
  // Choice 2 switches automatic updates off: the work item and Run entry go, Disable becomes 1,
  // and the start ends with 0.
  ui_.scheduledRunChoices = {2};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_->items.count(ItemName()), 0u);
  EXPECT_FALSE(RunEntryExists());
  EXPECT_EQ(env::ReadSetting("Disable"), "1");

  // Change: the schedule dialog, then back to the choice, which now updates.
  flags_ = StartFlags{};
  flags_.scheduledRun = true;
  ui_.scheduledRun = {IDOK, IDOK};
  // Choice 3 opens the schedule dialog and then asks again; the second answer, 0, updates, so the
  // step returns 1.
  ui_.scheduledRunChoices = {3, 0};
  ui_.schedule = {IDOK};
  // The folder in a change is not used: InstallDir stays at the installed folder, and the dialog
  // came with its folder locked.
  ScheduleChoice change = Choice("C:\\ignored");
  change.frequency = 2;
  change.day = 5;
  ui_.scheduleChoices = {change};
  ui_.asked.clear();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ui_.asked,
            (std::vector<std::string>{"scheduled run", "schedule", "scheduled run"}));
  ASSERT_EQ(fake_->items.count(ItemName()), 1u);
  EXPECT_EQ(fake_->items[ItemName()].triggers.size(), 1u);
  // Frequency 2 gives 12 weeks. Day 5 is expected as bit 5 of the day mask, 0x20, and the old
  // trigger is replaced, not kept beside the new one.
  EXPECT_EQ(fake_->items[ItemName()].triggers[0].Type.Weekly.WeeksInterval, 12);
  EXPECT_EQ(fake_->items[ItemName()].triggers[0].Type.Weekly.rgfDaysOfTheWeek, 0x20);
  EXPECT_EQ(env::ReadSetting("Disable"), "0");
  EXPECT_EQ(env::ReadSetting("InstallDir"), scratch_.Path("installed"));
  EXPECT_EQ(RunEntry(), scratch_.Path("installed") + "\\Cadrelle\\Cadrelle.exe /S /L:ENGLISH");
  EXPECT_EQ(ui_.folderLocked, std::vector<bool>{true});
}

// The folder chosen in the schedule dialog is the installation the
// scheduler starts the client from, elevated and without a prompt: a folder
// others can change gets neither the client's files nor a schedule, and the
// refusal says why.
TEST_F(Step, AChosenFolderOthersCanChangeIsRefused) {
  testing_support::FakeFolderSecurity lists;
  services_.folderSecurity = &lists;
  std::string target = scratch_.Path("chosen");
  ::CreateDirectoryA(target.c_str(), nullptr);
  // The fake marks the chosen folder with a security descriptor the step refuses. It is checked
  // before any file is copied, so Cadrelle never appears.
  lists.Set(target, testing_support::kUnsafeSddl);
  flags_.setUpMode = true;
  ui_.schedule = {IDOK};
  ui_.scheduleChoices = {Choice(target)};
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(win32::PathExists(target + "\\Cadrelle"));
  EXPECT_EQ(env::ReadSetting("InstallDir"), "");
  EXPECT_FALSE(RunEntryExists());
  EXPECT_EQ(fake_->items.count(ItemName()), 0u);
  std::string log = testing_support::ReadFileBytes(environment_.LogFile());
  // The log names the folder that was checked, then the folder found at fault, then the group that
  // can change it.
  EXPECT_NE(log.find("InstallFolder[" + target + "] : " + target + ": Authenticated Users"),
            std::string::npos)
      << log;
}

// Checked again right before the registration, on the program's own
// folder: one that others could change since (here the client's folder the
// placement filled) registers nothing and stores nothing. The same holds for
// a change of the schedule, which registers the task anew.
TEST_F(Step, TheProgramsFolderIsCheckedBeforeTheScheduleIsRegistered) {
  testing_support::FakeFolderSecurity lists;
  services_.folderSecurity = &lists;
  std::string target = scratch_.Path("chosen");
  // Only the client's subfolder is marked, so placement succeeds. The refusal comes from the check
  // on the program's path just before registration, which WasRead confirms.
  lists.Set(target + "\\Cadrelle", testing_support::kUnsafeSddl);
  flags_.setUpMode = true;
  ui_.schedule = {IDOK};
  ui_.scheduleChoices = {Choice(target)};
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(win32::PathExists(target + "\\Cadrelle\\Cadrelle.exe"));
  EXPECT_TRUE(lists.WasRead(target + "\\Cadrelle\\Cadrelle.exe"));
  EXPECT_EQ(env::ReadSetting("InstallDir"), "");
  EXPECT_FALSE(RunEntryExists());
  EXPECT_EQ(fake_->items.count(ItemName()), 0u);
  std::string log = testing_support::ReadFileBytes(environment_.LogFile());
  EXPECT_NE(log.find("InstallFolder[" + target + "\\Cadrelle\\Cadrelle.exe]"),
            std::string::npos)
      << log;

  // A change at a scheduled start: refused, what is stored stays.
  env::WriteSetting("InstallDir", target);
  StoreNextRun(2026, 12, 1);
  flags_ = StartFlags{};
  flags_.scheduledRun = true;
  ui_.scheduledRun = {IDOK, IDOK};
  // Choice 3 opens the change, and 1 then ends the start as "not now", so 0 comes back.
  ui_.scheduledRunChoices = {3, 1};
  ui_.schedule = {IDOK};
  ScheduleChoice change = Choice("C:\\ignored");
  change.frequency = 2;
  ui_.scheduleChoices = {change};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_->items.count(ItemName()), 0u);
  // The change's frequency 2 was never stored, and no item was registered in the fake.
  EXPECT_EQ(env::ReadSmallNumber(env::kSettingsKey, "Frequency", HKEY_LOCAL_MACHINE), -1);
}

TEST_F(Step, CancelAtTheScheduledChoiceEndsWithoutARun) {
  StoreNextRun(2026, 12, 1);
  flags_.scheduledRun = true;
  // Cancel at the scheduled-run dialog ends the start with 0 and never sets runUpdate.
  ui_.scheduledRun = {IDCANCEL};
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(flags_.runUpdate);
}

}  // namespace
}  // namespace schedule_testing
