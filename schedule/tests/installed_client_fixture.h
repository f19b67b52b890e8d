#pragma once
// What the tests of the registered task share: the client placed where the
// schedule starts it (scratch "app\Cadrelle\Cadrelle.exe" with its English
// library), the run's environment, a scripted user, a fixed clock, and the
// starts they drive: a set-up (/U) and a start by the task on its due date.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "env/run_environment.h"
#include "env/settings_store.h"
#include "env/start_flags.h"
#include "schedule/clock.h"
#include "schedule/set_up_schedule.h"
#include "schedule/tests/schedule_fixture.h"
#include "testing/scratch.h"

namespace schedule_testing {

class InstalledClientTest : public ::testing::Test {
 protected:
  // Makes the client's folders and files and points the environment at
  // them; the services' UI is the scripted one.
  void PlaceInstalledClient() {
    environment_.SetLanguage("ENGLISH");
    environment_.SetOsKind(env::NtAfter4);
    environment_.SetLogFile(scratch_.Path("quorvex.log"));
    environment_.SetInstallFolder(scratch_.Path("app") + "\\");
    for (const char* folder : {"app", "app\\Cadrelle", "app\\Cadrelle\\ENGLISH"})
      ::CreateDirectoryA(scratch_.Path(folder).c_str(), nullptr);
    testing_support::WriteFileBytes(scratch_.Path("app\\Cadrelle\\Cadrelle.exe"), "MZ");
    testing_support::WriteFileBytes(scratch_.Path("app\\Cadrelle\\ENGLISH\\gelvane.dll"), "MZ");
    services_.ui = &ui_;
  }
  schedule::ScheduleChoice Choice(int frequency, int day, int hour = 7, int minute = 5) {
    schedule::ScheduleChoice choice;
    choice.frequency = frequency;
    choice.day = day;
    choice.hour = hour;
    choice.minute = minute;
    choice.folder = scratch_.Path("app");
    return choice;
  }
  // A set-up from the command line (/U) with the given answer.
  int SetUpWith(const schedule::ScheduleChoice& choice) {
    flags_ = env::StartFlags{};
    flags_.setUpMode = true;
    ui_.schedule = {IDOK};
    ui_.scheduleChoices = {choice};
    return schedule::SetUpSchedule(flags_, environment_, services_);
  }
  // A start by the task on the stored due date; the scheduled-run question
  // is answered with `choices` in turn (each confirmed with OK).
  int StartOnTheDueDate(std::deque<int> choices) {
    flags_ = env::StartFlags{};
    flags_.scheduledRun = true;
    env::WriteSetting("NextYearRun", "2026");
    env::WriteSetting("NextMonthRun", "12");
    env::WriteSetting("NextDayRun", "1");
    ui_.scheduledRun = std::deque<INT_PTR>(choices.size(), IDOK);
    ui_.scheduledRunChoices = std::move(choices);
    return schedule::SetUpSchedule(flags_, environment_, services_);
  }
  static int Number(const char* name) {
    return env::ReadSmallNumber(env::kSettingsKey, name, HKEY_LOCAL_MACHINE);
  }
  std::string Log() { return testing_support::ReadFileBytes(environment_.LogFile()); }

  EnglishResources resources_;
  testing_support::ScratchFolder scratch_;
  env::RunEnvironment environment_;
  env::StartFlags flags_;
  ScriptedUi ui_;
  schedule::ScheduleStepServices services_;
  schedule::FixedClock clock_{{{2026, 12, 20}, 9, 0, 0}};
};

}  // namespace schedule_testing
