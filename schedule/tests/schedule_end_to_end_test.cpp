// The real client under Wine: set-up from the Start-menu start without an
// installation, the scheduled start before and on its date, switch off and
// change, with Wine's Task Scheduler 2.0 (the client's schedule wherever the
// 2.0 interfaces exist), and a start as the task starts the client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "env/tests/env_guard.h"
#include "schedule/tests/schedule_fixture.h"
#include "testing/process.h"
#include "schedule/command_text.h"
#include "testing/scratch.h"
#include "testing/window_picture.h"
#include "testing/windows.h"
#include "win32/files.h"

namespace schedule_testing {
namespace {

using testing_support::ClickButton;
using testing_support::WindowAnswerer;

constexpr DWORD kWait = 30000;

// Weekly, then OK. The client starts Wine's Schedule service, which spins on
// work items of four or twelve weeks (the dialog's default is four).
void ChooseWeekly(HWND dialog) {
  ::SendDlgItemMessageA(dialog, 1036, CB_SETCURSEL, 0, 0);
  ClickButton(dialog, IDOK);
}

// The 2.0 task's file, which Wine's service writes for each registered task.
bool TaskExists() {
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  return win32::PathExists(std::string(system) + "\\tasks\\" + WorkItemName());
}

bool WorkItemExists() {
  win32::ComScope com;
  win32::ComPtr<ITaskScheduler> scheduler;
  if (FAILED(schedule::CreateSystemTaskScheduler(scheduler.put()))) return false;
  std::string name = WorkItemName();
  std::wstring wide(name.begin(), name.end());
  win32::ComPtr<IUnknown> item;
  return SUCCEEDED(scheduler->Activate(wide.c_str(), IID_ITask, item.put()));
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.get());
    ClearScheduleState();
    ProcessStateGuard::Set("TMP", temp_.Path());
    // An installed client of its own: program, resource library, catalogue.
    std::string dist = DistFolder() + "\\Cadrelle\\";
    ASSERT_TRUE(testing_support::CopyInto(dist + "Cadrelle.exe", App("Cadrelle\\Cadrelle.exe")));
    ASSERT_TRUE(testing_support::CopyInto(dist + "ENGLISH\\gelvane.dll",
                                          App("Cadrelle\\ENGLISH\\gelvane.dll")));
    testing_support::WriteFileBytes(App("versions.ini"),
                                    "[Cadrelle]\r\nCadrelle\\Cadrelle.exe=1\r\n"
                                    "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1\r\n");
    testing_support::WriteFileBytes(App("directories.ini"),
                                    "[ScheduleUpdate]\r\nCadrelle=\r\nCadrelle\\$(LANGUAGE)=\r\n");
    programs_ = env::ReadTextValue(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        "Common Programs", HKEY_LOCAL_MACHINE);
  }
  void TearDown() override {
    ClearScheduleState();
    testing_support::RemoveTree(programs_ + "\\Quorvex");
  }
  std::string App(const std::string& relative) { return app_.Path(relative); }
  std::optional<DWORD> Run(const std::string& arguments) {
    return testing_support::RunProgram("\"" + App("Cadrelle\\Cadrelle.exe") + "\" " + arguments,
                                       60000);
  }
  // Installs the schedule as a set-up would have, due on `date`.
  void Installed(std::tm date) {
    env::WriteSetting("InstallDir", app_.Path());
    env::WriteSetting("NextYearRun", std::to_string(date.tm_year + 1900));
    env::WriteSetting("NextMonthRun", std::to_string(date.tm_mon + 1));
    env::WriteSetting("NextDayRun", std::to_string(date.tm_mday));
  }
  static std::tm Today(int plusDays) {
    std::time_t t = std::time(nullptr) + plusDays * 86400;
    return *std::localtime(&t);
  }

  EnglishResources resources_;
  ProcessStateGuard guard_;
  testing_support::ScratchFolder temp_, app_;
  std::string programs_;
};

TEST_F(EndToEnd, AScheduledStartTheDayBeforeItsDateEndsWithoutAWindow) {
  Installed(Today(1));
  WindowAnswerer choice("Automatic Update", [](HWND dialog) { ClickButton(dialog, IDOK); }, 5000);
  EXPECT_EQ(Run("/S /L:ENGLISH"), 0u);
  EXPECT_FALSE(choice.Found());
}

TEST_F(EndToEnd, OnItsDateTheChoiceComesAndSwitchOffRemovesEverything) {
  Installed(Today(0));
  // A schedule to switch off: set up the way the change choice makes it.
  env::WriteTextValue(schedule::kRunKey, schedule::kRunValue, "x", HKEY_LOCAL_MACHINE);
  {
    schedule::Schedule s(temp_.Path("setup.log"));
    s.Report().SetQuiet(true);
    s.SetInstallFolder(app_.Path());
    s.SetLanguage("ENGLISH");
    s.SetFrequency(0);
    s.Initialize();
    ASSERT_EQ(s.Mode(), schedule::SchedulerMode::TaskService);
    ASSERT_TRUE(s.CreateSchedule());
  }
  ASSERT_TRUE(TaskExists());
  WindowAnswerer choice("Automatic Update", [](HWND dialog) {
    ClickButton(dialog, 1045);  // switch automatic updates off
    ClickButton(dialog, IDOK);
  }, kWait);
  EXPECT_EQ(Run("/S /L:ENGLISH"), 0u);
  ASSERT_TRUE(choice.Found());
  EXPECT_FALSE(TaskExists());
  EXPECT_FALSE(RunEntryExists());
  EXPECT_EQ(env::ReadSetting("Disable"), "1");

  // Change: the schedule dialog, OK, then "not now". The task runs with the
  // user's interactive token: no account is asked.
  int round = 0;
  WindowAnswerer again("Automatic Update", [&](HWND dialog) {
    ClickButton(dialog, 1022);  // change the schedule
  }, kWait);
  WindowAnswerer settings("Automatic Updates", ChooseWeekly, kWait);
  std::thread notNow([&] {
    // The choice comes back after the change: answer it "not now".
    ::Sleep(500);
    for (int i = 0; i < 120 && round == 0; ++i) {
      HWND second = nullptr;
      if (settings.Found()) second = testing_support::WaitForWindow("Automatic Update", 30000);
      if (second) {
        ClickButton(second, 1044);
        ClickButton(second, IDOK);
        round = 1;
      }
      ::Sleep(250);
    }
  });
  EXPECT_EQ(Run("/S /L:ENGLISH"), 0u);
  notNow.join();
  EXPECT_TRUE(again.Found());
  EXPECT_TRUE(settings.Found());
  EXPECT_TRUE(TaskExists());
  EXPECT_FALSE(WorkItemExists());
  EXPECT_EQ(env::ReadSetting("Disable"), "0");
  // The task's logon trigger starts the client at logon instead.
  EXPECT_FALSE(RunEntryExists());
}

TEST_F(EndToEnd, TheFirstStartFromTheStartMenuSetsTheClientUp) {
  std::string target = env::ReadTextValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                          "ProgramFilesDir", HKEY_LOCAL_MACHINE) +
                       "\\Quorvex\\Install";
  testing_support::RemoveTree(target);
  WindowAnswerer first("Welcome to Cadrelle", [](HWND dialog) { ClickButton(dialog, 6); }, kWait);
  WindowAnswerer settings("Automatic Updates", ChooseWeekly, kWait);
  // The chosen folder does not exist yet: the dialog asks to create it.
  WindowAnswerer create(win32::LoadResString(1067), [](HWND dialog) { ClickButton(dialog, IDOK); },
                        kWait);
  WindowAnswerer account("Account for Automatic Updates", [](HWND dialog) {
    ClickButton(dialog, IDCANCEL);
  }, 2000);
  // Once set up, the start goes on to an update run: cancelled at its
  // connection settings.
  WindowAnswerer connection("Connection Settings", [](HWND dialog) {
    ClickButton(dialog, IDCANCEL);
  }, kWait);
  WindowAnswerer confirm("Cancel Update", [](HWND dialog) { ClickButton(dialog, IDOK); }, kWait);
  EXPECT_EQ(Run("/I /L:ENGLISH"), 0u);
  EXPECT_TRUE(connection.Found());
  EXPECT_TRUE(create.Found());
  EXPECT_TRUE(first.Found());
  EXPECT_TRUE(settings.Found());
  EXPECT_FALSE(account.Found());
  EXPECT_TRUE(win32::PathExists(target + "\\Cadrelle\\Cadrelle.exe"));
  EXPECT_TRUE(win32::PathExists(target + "\\Cadrelle\\ENGLISH\\gelvane.dll"));
  EXPECT_TRUE(win32::PathExists(target + "\\versions.ini"));
  EXPECT_EQ(env::ReadSetting("InstallDir"), target);
  EXPECT_TRUE(TaskExists());
  EXPECT_FALSE(WorkItemExists());
  EXPECT_EQ(env::ReadSmallNumber(env::kSettingsKey, "Frequency", HKEY_LOCAL_MACHINE), 0);
  EXPECT_FALSE(RunEntryExists());
  EXPECT_TRUE(win32::PathExists(programs_ + "\\Quorvex\\Quorvex\\Cadrelle Update.LNK"));
  testing_support::RemoveTree(env::ReadTextValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                                 "ProgramFilesDir", HKEY_LOCAL_MACHINE) +
                              "\\Quorvex");
}

// As the Task Scheduler starts the client: the task's command (the program
// path, blanks and all) with its arguments, on the due date. Wine keeps no
// action of a registered task, so the command is the one the definition is
// built from. The scheduled-run dialog is saved as a picture.
TEST_F(EndToEnd, AStartAsTheTaskStartsItBringsTheScheduledRunChoice) {
  Installed(Today(0));
  const std::string command = *schedule::ClientProgramPath(app_.Path());
  const std::string arguments = schedule::ScheduledParameters("ENGLISH");
  ASSERT_EQ(command, App("Cadrelle\\Cadrelle.exe"));
  const char* build = std::getenv("QV_BUILD");
  ASSERT_TRUE(build);
  const std::string shots = testing_support::WinePath(build) + "\\screenshots";
  ::CreateDirectoryA(shots.c_str(), nullptr);
  const std::string picture = shots + "\\scheduled-run-task.png";
  ::DeleteFileA(picture.c_str());
  bool saved = false;
  WindowAnswerer choice("Automatic Update", [&](HWND dialog) {
    ::Sleep(300);  // painted
    saved = testing_support::SaveWindowPng(dialog, picture);
    ClickButton(dialog, 1044);  // not now
    ClickButton(dialog, IDOK);
  }, kWait);
  std::string line = "\"" + command + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessA(command.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(choice.Found());
  EXPECT_TRUE(saved);
  EXPECT_TRUE(win32::PathExists(picture)) << picture;
}

}  // namespace
}  // namespace schedule_testing
