// What the schedule writes into the registry, the due check over stored
// values (good and bad), the network job with Wine's own service, the
// scheduler start and the Start-menu shortcut.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <memory>

#include "schedule/tests/schedule_fixture.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace schedule_testing {
namespace {

using schedule::Schedule;
using schedule::SchedulerMode;

// Each test gets a Schedule over a scratch log, a fixed clock at 20 December 2026 09:00:00 and
// scripted dialogs. The schedule is every fourth week (frequency 1) on day 0 at 07:05:30, so the
// expected dates below follow from those numbers.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.get());
    // The client key, Run entry and work item are cleared before the Schedule is built, so nothing
    // stored by an earlier test is read during construction or Initialize.
    ClearScheduleState();
    log_ = scratch_.Path("quorvex.log");
    schedule_ = std::make_unique<Schedule>(log_);
    schedule_->Report().SetQuiet(true);
    schedule_->SetClock(&clock_);
    schedule_->SetUi(&ui_);
    schedule_->SetInstallFolder("C:\\Program Files\\Quorvex");
    schedule_->SetLanguage("ENGLISH");
    schedule_->SetFrequency(1);
    schedule_->SetDay(0);
    schedule_->SetTimeOfDay(7, 5, 30);
  }
  void TearDown() override {
    // The Schedule is destroyed before the shared state is cleared. It holds pointers to clock_
    // and ui_, which are declared earlier and so outlive it.
    schedule_.reset();
    ClearScheduleState();
  }
  // A factory that reports the class as unregistered makes Initialize find no Task Scheduler. The
  // mode then depends on osKind: WinNT gives NetworkJob, NtAfter4 gives RunEntryOnly. Initialize
  // must come after the factory is set.
  void UseNoTaskScheduler(int osKind) {
    schedule_->SetOsKind(osKind);
    schedule_->SetTaskSchedulerFactory([](ITaskScheduler**) { return REGDB_E_CLASSNOTREG; });
    schedule_->Initialize();
  }
  std::string Log() { return testing_support::ReadFileBytes(log_); }
  static int Number(const char* name) {
    return env::ReadSmallNumber(env::kSettingsKey, name, HKEY_LOCAL_MACHINE);
  }

  EnglishResources resources_;
  testing_support::ScratchFolder scratch_;
  std::string log_;
  schedule::FixedClock clock_{{{2026, 12, 20}, 9, 0, 0}};
  ScriptedUi ui_;
  std::unique_ptr<Schedule> schedule_;
};

TEST_F(Settings, WriteStoresTheScheduleTheRunEntryAndTheNextDate) {
  schedule_->Initialize();
  // The Task Scheduler mode stores WhatWeek as -1; only the network job counts weeks.
  ASSERT_EQ(schedule_->Mode(), SchedulerMode::TaskScheduler);
  schedule_->WriteSchedule();
  EXPECT_EQ(env::ReadSetting("InstallDir"), "C:\\Program Files\\Quorvex");
  EXPECT_EQ(Number("Day"), 0);
  EXPECT_EQ(Number("Frequency"), 1);
  EXPECT_EQ(Number("Hour"), 7);
  EXPECT_EQ(Number("Minute"), 5);
  EXPECT_EQ(Number("Second"), 30);
  EXPECT_EQ(Number("WhatWeek"), -1);
  // 20 December 2026 + 4 weeks = Sunday 17 January 2027.
  EXPECT_EQ(env::ReadSetting("NextMonthRun"), "1");
  EXPECT_EQ(env::ReadSetting("NextDayRun"), "17");
  EXPECT_EQ(env::ReadSetting("NextYearRun"), "2027");
  // The path holds a blank: in quotes.
  EXPECT_EQ(RunEntry(), "\"C:\\Program Files\\Quorvex\\Cadrelle\\Cadrelle.exe\" /S /L:ENGLISH");
}

TEST_F(Settings, ANetworkJobScheduleCountsWeeksInsteadOfARunEntry) {
  UseNoTaskScheduler(env::WinNT);
  ASSERT_EQ(schedule_->Mode(), SchedulerMode::NetworkJob);
  schedule_->WriteSchedule();
  // The network job starts the client every week, and WhatWeek 1 starts the count, so no Run entry
  // is written.
  EXPECT_EQ(Number("WhatWeek"), 1);
  EXPECT_FALSE(RunEntryExists());
}

TEST_F(Settings, WithoutAnySchedulerTheRunEntryCarriesTheSchedule) {
  UseNoTaskScheduler(env::NtAfter4);
  ASSERT_EQ(schedule_->Mode(), SchedulerMode::RunEntryOnly);
  // The trailing backslash is not doubled in the entry, and a path without a blank is written
  // without quotes.
  schedule_->SetInstallFolder("C:\\Q\\");
  EXPECT_TRUE(schedule_->CreateSchedule());
  schedule_->WriteSchedule();
  EXPECT_EQ(RunEntry(), "C:\\Q\\Cadrelle\\Cadrelle.exe /S /L:ENGLISH");
  // In this mode the Run entry is the whole schedule, so removing the schedule deletes it.
  EXPECT_TRUE(schedule_->RemoveSchedule());
  EXPECT_FALSE(RunEntryExists());
}

// Frequency 7 is none of 0 to 2, so it is stored as 0 and the date moves one week to 27 December.
// Day 3 then carries it on to Wednesday 30 December.
TEST_F(Settings, AFrequencyOutsideTheChoicesIsStoredAndScheduledAsWeekly) {
  schedule_->SetFrequency(7);
  schedule_->SetDay(3);
  schedule_->Initialize();
  schedule_->WriteSchedule();
  EXPECT_EQ(Number("Frequency"), 0);
  // Sunday 20 December + 7 = 27 December, then on to Wednesday 30.
  EXPECT_EQ(env::ReadSetting("NextDayRun"), "30");
  EXPECT_EQ(env::ReadSetting("NextMonthRun"), "12");
}

TEST_F(Settings, AnInstallFolderThatDoesNotFitLeavesNoRunEntryPointingElsewhere) {
  env::WriteTextValue(schedule::kRunKey, schedule::kRunValue, "C:\\old\\Cadrelle.exe /S /L:ENGLISH",
                      HKEY_LOCAL_MACHINE);
  // A folder of 300 characters is already past MAX_PATH (260) before the program's path is added.
  // The old entry is removed, not kept pointing at C:\old.
  schedule_->SetInstallFolder("C:\\" + std::string(297, 'x'));
  schedule_->Initialize();
  schedule_->WriteSchedule();
  EXPECT_FALSE(RunEntryExists());
}

// Only the date is compared with the clock's 20 December 2026. A later date is not due; today or
// earlier is due. Missing values, text that is no number, month 13 and 30 February all read as no
// date, which is due.
TEST_F(Settings, TheDueCheckOverStoredValues) {
  struct Case {
    const char *year, *month, *day;
    bool due;
  } cases[] = {
      {"2026", "12", "21", false}, {"2026", "12", "20", true}, {"2026", "12", "19", true},
      {"2027", "1", "1", false},   {"2040", "1", "1", false},  {"", "", "", true},
      {"abc", "1", "1", true},     {"2027", "13", "1", true},  {"2026", "2", "30", true},
  };
  for (const Case& c : cases) {
    ClearScheduleState();
    // Each case starts from a cleared key, and an empty string means the value is not written at
    // all.
    if (*c.year) env::WriteSetting("NextYearRun", c.year);
    if (*c.month) env::WriteSetting("NextMonthRun", c.month);
    if (*c.day) env::WriteSetting("NextDayRun", c.day);
    EXPECT_EQ(schedule_->IsRunDue(), c.due) << c.year << "-" << c.month << "-" << c.day;
  }
  // A number where text belongs reads as no date: due.
  ClearScheduleState();
  // REG_DWORD where the reader expects text.
  env::WriteNumberValue(env::kSettingsKey, "NextYearRun", 2030, HKEY_LOCAL_MACHINE);
  env::WriteSetting("NextMonthRun", "1");
  env::WriteSetting("NextDayRun", "1");
  EXPECT_TRUE(schedule_->IsRunDue());
}

// The stored date is 17 January 2027. One second before its midnight is not due; its midnight is
// due, so the time of day plays no part.
TEST_F(Settings, TheDayBeforeTheStoredDateIsNotDueTheDateIs) {
  schedule_->Initialize();
  schedule_->WriteSchedule();  // 17 January 2027
  clock_.Set({{2027, 1, 16}, 23, 59, 59});
  EXPECT_FALSE(schedule_->IsRunDue());
  clock_.Set({{2027, 1, 17}, 0, 0, 0});
  EXPECT_TRUE(schedule_->IsRunDue());
}

TEST_F(Settings, ANetworkJobWithWinesOwnScheduleService) {
  schedule_->SetOsKind(env::NtAfter4);
  schedule_->SetServiceStartPause(200);
  // With NtAfter4 this starts Wine's Schedule service, which the network job needs; 0 is success.
  ASSERT_EQ(schedule_->StartScheduler(), 0u);
  UseNoTaskScheduler(env::WinNT);
  ASSERT_EQ(schedule_->Mode(), SchedulerMode::NetworkJob);
  env::WriteSetting("InstallDir", "C:\\Program Files\\Quorvex");
  ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
  // The job's number is stored as JobID. The second RemoveSchedule fails because the job is
  // already gone, and an empty log shows that no step reported an error.
  EXPECT_GE(Number("JobID"), 0);
  EXPECT_TRUE(schedule_->RemoveSchedule()) << Log();
  EXPECT_FALSE(schedule_->RemoveSchedule());
  EXPECT_EQ(Log(), "");
}

TEST_F(Settings, ARunningScheduleServiceIsNotStartedAgainNorWaitedFor) {
  schedule_->SetOsKind(env::NtAfter4);
  schedule_->SetServiceStartPause(200);
  ASSERT_EQ(schedule_->StartScheduler(), 0u);
  // The second call would wait 5000 ms if it started the service. Finishing in under 2 s shows
  // that a running service is neither started nor waited for.
  schedule_->SetServiceStartPause(5000);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(schedule_->StartScheduler(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(Settings, OnWindows95TheRunningAgentIsFoundByItsWindow) {
  schedule_->SetOsKind(env::Win95);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcA;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "SAGEWINDOWCLASS";
  ASSERT_TRUE(::RegisterClassA(&windowClass));
  // A message-only window with this class and title stands for the running agent. The class is
  // unregistered afterwards so it can be registered again.
  HWND agent = ::CreateWindowA("SAGEWINDOWCLASS", "SYSTEM AGENT COM WINDOW", 0, 0, 0, 0, 0,
                               HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
  ASSERT_TRUE(agent);
  EXPECT_EQ(schedule_->StartScheduler(), 0u);
  ::DestroyWindow(agent);
  ::UnregisterClassA("SAGEWINDOWCLASS", windowClass.hInstance);
}

TEST_F(Settings, OnWindows95WithoutTheAgentAndItsProgramTheSearchFailureIsTheResult) {
  // Wine has no mstask.exe: the search fails and says why.
  schedule_->SetOsKind(env::Win95);
  EXPECT_EQ(schedule_->StartScheduler(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The shortcut, read back through the shell link.
struct Shortcut {
  // Each field is filled from the link after loading.
  std::string path, arguments, workingFolder, description;
};

// Returns nullopt if the shell link object cannot be made or the file cannot be loaded. One
// MAX_PATH buffer is reused, and each getter overwrites it before it is copied.
std::optional<Shortcut> ReadShortcut(const std::string& file) {
  win32::ComScope com;
  win32::ComPtr<IShellLinkA> link;
  win32::ComPtr<IPersistFile> persist;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.put_void())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, persist.put_void())))
    return std::nullopt;
  std::wstring wide(file.begin(), file.end());
  if (FAILED(persist->Load(wide.c_str(), STGM_READ))) return std::nullopt;
  Shortcut s;
  char text[MAX_PATH] = {};
  link->GetPath(text, MAX_PATH, nullptr, 0);
  s.path = text;
  link->GetArguments(text, MAX_PATH);
  s.arguments = text;
  link->GetWorkingDirectory(text, MAX_PATH);
  s.workingFolder = text;
  link->GetDescription(text, MAX_PATH);
  s.description = text;
  return s;
}

class StartMenu : public Settings {
 protected:
  // Windows 95 uses the default user's Programs folder under HKEY_USERS; the NT kinds use the
  // common Programs folder under HKEY_LOCAL_MACHINE.
  static std::string Programs(int osKind) {
    return osKind == env::Win95
               ? env::ReadTextValue(".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                                    "Explorer\\Shell Folders",
                                    "Programs", HKEY_USERS)
               : env::ReadTextValue(kShellFolders, "Common Programs", HKEY_LOCAL_MACHINE);
  }
  // Used inside Programs above, which is allowed because member function bodies see the whole
  // class.
  static constexpr const char* kShellFolders =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
};

TEST_F(StartMenu, TheShortcutGoesIntoTheProgramsFolderOfTheSystemKind) {
  // Each system kind writes the same .LNK under its own Programs folder. The tree is removed after
  // each kind, so every read is of a freshly made shortcut.
  for (int osKind : {env::NtAfter4, env::WinNT, env::Win95}) {
    std::string programs = Programs(osKind);
    ASSERT_FALSE(programs.empty()) << osKind;
    std::string file = programs + "\\Quorvex\\Quorvex\\Cadrelle Update.LNK";
    ::DeleteFileA(file.c_str());
    schedule_->SetOsKind(osKind);
    // With or without a trailing backslash, the folder must give the same target and working
    // folder. The description is expected to be the shortcut file's own path.
    for (const char* folder : {"C:\\Programs\\Quorvex", "C:\\Programs\\Quorvex\\"}) {
      schedule_->SetInstallFolder(folder);
      schedule_->CreateShortcut();
      std::optional<Shortcut> s = ReadShortcut(file);
      ASSERT_TRUE(s) << file;
      EXPECT_EQ(s->path, "C:\\Programs\\Quorvex\\Cadrelle\\Cadrelle.exe") << folder;
      EXPECT_EQ(s->arguments, "/I /L:ENGLISH");
      EXPECT_EQ(s->workingFolder, "C:\\Programs\\Quorvex\\Cadrelle");
      EXPECT_EQ(s->description, file);
    }
    testing_support::RemoveTree(programs + "\\Quorvex");
  }
  // An empty log means none of the six creations reported an error.
  EXPECT_EQ(Log(), "");
}

// The Common Programs value is deleted around one CreateShortcut call and written back right after
// it, before any check can end the test.
TEST_F(StartMenu, AMissingProgramsFolderValueIsReportedAndNothingLandsInTheDriveRoot) {
  std::string saved = Programs(env::NtAfter4);
  ASSERT_FALSE(saved.empty());
  {
    win32::RegKey key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFolders, 0, KEY_ALL_ACCESS, key.put()), 0);
    ::RegDeleteValueA(key.get(), "Common Programs");
  }
  schedule_->SetOsKind(env::NtAfter4);
  schedule_->CreateShortcut();
  env::WriteTextValue(kShellFolders, "Common Programs", saved, HKEY_LOCAL_MACHINE);
  // An empty folder path would put the shortcut under \Quorvex on the current drive. The test
  // expects no such folder and a log line about the missing value instead.
  EXPECT_FALSE(win32::PathExists("\\Quorvex"));
  EXPECT_NE(Log().find("Start menu programs folder"), std::string::npos) << Log();
}

}  // namespace
}  // namespace schedule_testing
