// The network schedule job with our netapi32.dll (see testing/doubles): the
// job record, the search by command line old and new, the codes of the
// deletion, and a library or entry point that is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "schedule/clock.h"
#include "schedule/set_up_schedule.h"
#include "schedule/tests/schedule_fixture.h"
#include "testing/scratch.h"
#include "win32/app.h"

namespace schedule_testing {
namespace {

using schedule::Schedule;
using schedule::SchedulerMode;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Our netapi32.dll beside this program, named by its path: the schedule
// loads the system folder's library, never one found by name.
std::string StandIn() { return win32::ProgramFolder() + "\\netapi32.dll"; }

class NetworkJob : public ::testing::Test {
 protected:
  // The environment variables tell our netapi32.dll where its job list and call log live.
  void SetUp() override {
    ASSERT_TRUE(resources_.get());
    ClearScheduleState();
    jobs_ = scratch_.Path("jobs.txt");
    calls_ = scratch_.Path("calls.txt");
    ::SetEnvironmentVariableA("QV_NETAPI_JOBS", jobs_.c_str());
    ::SetEnvironmentVariableA("QV_NETAPI_LOG", calls_.c_str());
    ::SetEnvironmentVariableA("QV_NETAPI_DEL_RESULT", nullptr);
    schedule_ = std::make_unique<Schedule>(scratch_.Path("quorvex.log"));
    schedule_->Report().SetQuiet(true);
    schedule_->SetOsKind(env::WinNT);
    schedule_->SetTaskServiceFactory(NoTaskService);
    schedule_->SetNetworkLibrary(StandIn());
    // With no 2.0 service, no 1.0 scheduler class and an NT kind set, Initialize must choose the
    // network job, as asserted below.
    schedule_->SetTaskSchedulerFactory([](ITaskScheduler**) { return REGDB_E_CLASSNOTREG; });
    schedule_->SetInstallFolder("C:\\Program Files\\Quorvex");
    schedule_->SetLanguage("GERMAN");
    schedule_->SetFrequency(1);
    schedule_->SetDay(0);
    schedule_->SetTimeOfDay(7, 5, 30);
    schedule_->Initialize();
    ASSERT_EQ(schedule_->Mode(), SchedulerMode::NetworkJob);
    // The install folder is also stored as a setting, alongside the Schedule's own copy.
    env::WriteSetting("InstallDir", "C:\\Program Files\\Quorvex");
  }
  void TearDown() override {
    // The Schedule is released before the settings are cleared.
    schedule_.reset();
    ClearScheduleState();
  }
  std::string Log() { return ReadFileBytes(scratch_.Path("quorvex.log")); }

  EnglishResources resources_;
  testing_support::ScratchFolder scratch_;
  std::string jobs_, calls_;
  std::unique_ptr<Schedule> schedule_;
};

// The command the schedule writes: the quoted program path, then /S and the language.
constexpr const char* kQuoted =
    "\"C:\\Program Files\\Quorvex\\Cadrelle\\Cadrelle.exe\" /S /L:GERMAN";
// The same command without quotes, which the search must also match.
constexpr const char* kUnquoted = "C:\\Program Files\\Quorvex\\Cadrelle\\Cadrelle.exe /S /L:GERMAN";

TEST_F(NetworkJob, CreateAddsTheJobRecordAndKeepsItsNumber) {
  ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
  // 7:05:30 in milliseconds, no days of the month, Sunday 0x40, periodic.
  EXPECT_EQ(ReadFileBytes(jobs_), std::string("1 25530000 0 64 1 ") + kQuoted + "\n");
  // The job number reported by the add is stored as JobID.
  EXPECT_EQ(env::ReadSmallNumber(env::kSettingsKey, "JobID", HKEY_LOCAL_MACHINE), 1);
  // The search before the add freed its buffer.
  EXPECT_EQ(ReadFileBytes(calls_), "enum\nfree\nadd 1\n");
}

TEST_F(NetworkJob, CreateReplacesTheJobOfThisClientOnly) {
  // Only job 5 matches both folder and language. Job 4 is another folder and job 6 is French.
  WriteFileBytes(jobs_, std::string("4 0 0 1 1 C:\\Other\\Cadrelle\\Cadrelle.exe /S /L:GERMAN\n") +
                            "5 0 0 1 1 " + kQuoted + "\n" +
                            "6 0 0 1 1 C:\\Program Files\\Quorvex\\Cadrelle\\Cadrelle.exe /S /L:FRENCH\n");
  ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
  std::string jobs = ReadFileBytes(jobs_);
  EXPECT_NE(jobs.find("4 0 0 1 1 C:\\Other"), std::string::npos) << jobs;
  EXPECT_EQ(jobs.find("\n5 "), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("/L:FRENCH"), std::string::npos) << jobs;
  // The new job is numbered 7 here, with this set-up's timing fields.
  EXPECT_NE(jobs.find(std::string("7 25530000 0 64 1 ") + kQuoted), std::string::npos) << jobs;
}

TEST_F(NetworkJob, AJobWrittenWithoutQuotesIsStillFoundAndRemoved) {
  WriteFileBytes(jobs_, std::string("3 0 0 1 1 ") + kUnquoted + "\n");
  // The unquoted record is matched, and the call log shows the deletion of job 3.
  EXPECT_TRUE(schedule_->RemoveSchedule()) << Log();
  EXPECT_EQ(ReadFileBytes(jobs_), "");
  EXPECT_NE(ReadFileBytes(calls_).find("del 3 3"), std::string::npos);
}

TEST_F(NetworkJob, WithoutAMatchingJobNothingIsDeleted) {
  WriteFileBytes(jobs_, "3 0 0 1 1 C:\\Elsewhere\\Cadrelle\\Cadrelle.exe /S /L:GERMAN\n");
  EXPECT_FALSE(schedule_->RemoveSchedule());
  // Without a match there is only the search, no deletion call and no log entry.
  EXPECT_EQ(ReadFileBytes(calls_), "enum\nfree\n");
  EXPECT_EQ(Log(), "");
}

TEST_F(NetworkJob, TheCodesOfTheDeletion) {
  struct Case {
    const char* code;
    bool reported;
  } cases[] = {{"3806", false}, {"2184", false}, {"5", true}};
  // The log is emptied on each pass. Each code makes the deletion fail, but only "5" is reported
  // under the API's name; the other two are passed over in silence.
  for (const Case& c : cases) {
    WriteFileBytes(jobs_, std::string("3 0 0 1 1 ") + kQuoted + "\n");
    WriteFileBytes(scratch_.Path("quorvex.log"), "");
    ::SetEnvironmentVariableA("QV_NETAPI_DEL_RESULT", c.code);
    EXPECT_FALSE(schedule_->RemoveSchedule()) << c.code;
    EXPECT_EQ(Log().find(" NetScheduleJobDel") != std::string::npos, c.reported)
        << c.code << ": " << Log();
  }
}

TEST_F(NetworkJob, UpdateIsRemoveThenCreateAndNeedsAJobToRemove) {
  // With no stored job there is nothing to remove, so the update fails before creating anything.
  EXPECT_FALSE(schedule_->UpdateSchedule());
  ASSERT_TRUE(schedule_->CreateSchedule());
  schedule_->SetDay(3);
  EXPECT_TRUE(schedule_->UpdateSchedule()) << Log();
  // Day 3 changes the days field from 64 to 4. The job is number 1 again, because the removal
  // emptied the list.
  EXPECT_EQ(ReadFileBytes(jobs_), std::string("1 25530000 0 4 1 ") + kQuoted + "\n");
}

TEST_F(NetworkJob, AMissingLibraryOrEntryPointEndsTheOperationWithAReport) {
  schedule_->SetNetworkLibrary(scratch_.Path("absent\\netapi32.dll"));
  // With no library at that path, create and remove both fail with a LoadLibrary report.
  EXPECT_FALSE(schedule_->CreateSchedule());
  EXPECT_FALSE(schedule_->RemoveSchedule());
  EXPECT_NE(Log().find("LoadLibrary netapi32.dll"), std::string::npos) << Log();

  WriteFileBytes(scratch_.Path("quorvex.log"), "");
  WriteFileBytes(jobs_, std::string("3 0 0 1 1 ") + kQuoted + "\n");
  char program[MAX_PATH];
  ::GetModuleFileNameA(nullptr, program, MAX_PATH);
  // This program's folder, taken from its module path.
  std::string folder(program, std::string(program).rfind('\\'));
  // A library beside this program that lacks the deletion entry point. The report text is the
  // same, and the job stays.
  schedule_->SetNetworkLibrary(folder + "\\netapi32_no_del.dll");
  EXPECT_FALSE(schedule_->RemoveSchedule());
  EXPECT_NE(Log().find("LoadLibrary netapi32.dll"), std::string::npos) << Log();
  EXPECT_EQ(ReadFileBytes(jobs_), std::string("3 0 0 1 1 ") + kQuoted + "\n");
}

TEST_F(NetworkJob, ACommandThatDoesNotFitAddsNoJob) {
  // A 240-character folder makes the command too long, and no job is added.
  schedule_->SetInstallFolder("C:\\" + std::string(240, 'x'));
  EXPECT_FALSE(schedule_->CreateSchedule());
  EXPECT_EQ(ReadFileBytes(jobs_), "");
}

// "Switch automatic updates off" at a scheduled start on Windows NT 4.0:
// the step finds this client's job by the command it wrote, which names the
// language, and removes it; otherwise the job would go on starting the
// client every week.
TEST_F(NetworkJob, SwitchingOffAtAScheduledStartRemovesTheJob) {
  ASSERT_TRUE(schedule_->CreateSchedule()) << Log();
  ASSERT_EQ(ReadFileBytes(jobs_), std::string("1 25530000 0 64 1 ") + kQuoted + "\n");
  env::WriteSetting("NextYearRun", "2026");
  env::WriteSetting("NextMonthRun", "12");
  env::WriteSetting("NextDayRun", "1");

  // The environment names the language and the install folder. The prepare below sets neither, so
  // the step takes both from here.
  env::RunEnvironment environment;
  environment.SetLanguage("GERMAN");
  environment.SetOsKind(env::WinNT);
  environment.SetLogFile(scratch_.Path("quorvex.log"));
  environment.SetInstallFolder("C:\\Program Files\\Quorvex\\");
  env::StartFlags flags;
  flags.scheduledRun = true;
  ScriptedUi ui;
  ui.scheduledRun = {IDOK};
  // Choice 2 switches updates off, and the start returns 0.
  ui.scheduledRunChoices = {2};
  schedule::FixedClock clock{{{2026, 12, 20}, 9, 0, 0}};
  schedule::ScheduleStepServices services;
  services.ui = &ui;
  // As the client prepares the step: nothing here names the language.
  services.prepare = [&clock](Schedule& step) {
    step.Report().SetQuiet(true);
    step.SetClock(&clock);
    step.SetServiceStartPause(0);
    step.SetTaskServiceFactory(NoTaskService);
    step.SetNetworkLibrary(StandIn());
    step.SetTaskSchedulerFactory([](ITaskScheduler**) { return REGDB_E_CLASSNOTREG; });
  };
  EXPECT_EQ(schedule::SetUpSchedule(flags, environment, services), 0);
  EXPECT_EQ(ui.asked, std::vector<std::string>{"scheduled run"});
  EXPECT_EQ(ReadFileBytes(jobs_), "") << Log();
  // The switch-off also stores Disable as "1" alongside removing the job.
  EXPECT_EQ(env::ReadSetting("Disable"), "1");
}

}  // namespace
}  // namespace schedule_testing
