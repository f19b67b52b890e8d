// The task definition read back with libxml2: every element the scheduler
// acts on, for each frequency and several days, and paths with the
// characters XML reserves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/native/xml_document.h"
#include "schedule/task_definition.h"

namespace {

using schedule::TaskDefinition;
using schedule::TaskDefinitionXml;

using schedule_native::Utf8;

// The document as the scheduler would read it (prefix t: the task
// namespace). The declaration names UTF-16, as RegisterTask takes it; here
// the same characters are handed over as UTF-8.
class TaskXml : public schedule_native::XmlDocument {
 public:
  explicit TaskXml(const std::wstring& xml)
      : XmlDocument(Utf8(xml), {{"t", "http://schemas.microsoft.com/windows/2004/02/mit/task"}}) {}
};

TaskDefinition Sample() {
  TaskDefinition task;
  task.command = L"C:\\Program Files\\Quorvex\\Install\\Cadrelle\\Cadrelle.exe";
  task.arguments = L"/S /L:FRENCH";
  task.userId = L"S-1-5-21-1004336348-1177238915-682003330-1001";
  task.description = L"Cadrelle-Aktualisierung";
  task.startDate = {2026, 12, 20};
  task.hour = 7;
  task.minute = 5;
  task.frequency = 0;
  task.day = 1;
  return task;
}

struct TimingCase {
  int frequency, day, hour, minute;
  const char* weeks;
  const char* dayElement;
  const char* start;
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, TheWeeklyCalendarTriggerCarriesDayTimeAndInterval) {
  const TimingCase& c = GetParam();
  TaskDefinition task = Sample();
  task.frequency = c.frequency;
  task.day = c.day;
  task.hour = c.hour;
  task.minute = c.minute;
  TaskXml xml(TaskDefinitionXml(task));
  ASSERT_TRUE(xml.Parsed());
  const std::string trigger = "/t:Task/t:Triggers/t:CalendarTrigger";
  EXPECT_EQ(xml.All(trigger).size(), 1u);
  EXPECT_EQ(xml.One(trigger + "/t:StartBoundary"), c.start);
  EXPECT_EQ(xml.One(trigger + "/t:Enabled"), "true");
  EXPECT_EQ(xml.One(trigger + "/t:ScheduleByWeek/t:WeeksInterval"), c.weeks);
  // Exactly the one day, and no other schedule form.
  EXPECT_EQ(xml.All(trigger + "/t:ScheduleByWeek/t:DaysOfWeek/*").size(), 1u);
  EXPECT_EQ(xml.All(trigger + "/t:ScheduleByWeek/t:DaysOfWeek/t:" + c.dayElement).size(), 1u);
  EXPECT_EQ(xml.All(trigger + "/t:ScheduleByDay").size() +
                xml.All(trigger + "/t:ScheduleByMonth").size(),
            0u);
}

INSTANTIATE_TEST_SUITE_P(
    FrequenciesAndDays, Timing,
    ::testing::Values(TimingCase{0, 0, 7, 5, "1", "Sunday", "2026-12-20T07:05:00"},
                      TimingCase{0, 1, 0, 0, "1", "Monday", "2026-12-20T00:00:00"},
                      TimingCase{1, 3, 12, 30, "4", "Wednesday", "2026-12-20T12:30:00"},
                      TimingCase{1, 5, 23, 59, "4", "Friday", "2026-12-20T23:59:00"},
                      TimingCase{2, 6, 9, 0, "12", "Saturday", "2026-12-20T09:00:00"},
                      TimingCase{2, 2, 18, 45, "12", "Tuesday", "2026-12-20T18:45:00"},
                      TimingCase{0, 4, 6, 7, "1", "Thursday", "2026-12-20T06:07:00"},
                      // A frequency that cannot be chosen runs weekly.
                      TimingCase{7, 0, 7, 5, "1", "Sunday", "2026-12-20T07:05:00"}));

TEST(TaskDefinition, RunsWithTheHighestLevelOnTheDesktopOfTheUserWhoSetItUp) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  const std::string principal = "/t:Task/t:Principals/t:Principal";
  EXPECT_EQ(xml.All(principal).size(), 1u);
  EXPECT_EQ(xml.One(principal + "/t:RunLevel"), "HighestAvailable");
  EXPECT_EQ(xml.One(principal + "/t:LogonType"), "InteractiveToken");
  // By SID: a name built from the environment named another account, and a
  // renamed account keeps its SID.
  EXPECT_EQ(xml.One(principal + "/t:UserId"), "S-1-5-21-1004336348-1177238915-682003330-1001");
  // The action runs as that principal.
  EXPECT_EQ(xml.One("/t:Task/t:Actions/@Context"), xml.One(principal + "/@id"));
}

TEST(TaskDefinition, StartsTheClientWithTheScheduledSwitches) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  EXPECT_EQ(xml.All("/t:Task/t:Actions/t:Exec").size(), 1u);
  // Blanks intact and no quotes: the command is a field of its own.
  EXPECT_EQ(xml.One("/t:Task/t:Actions/t:Exec/t:Command"),
            "C:\\Program Files\\Quorvex\\Install\\Cadrelle\\Cadrelle.exe");
  EXPECT_EQ(xml.One("/t:Task/t:Actions/t:Exec/t:Arguments"), "/S /L:FRENCH");
}

TEST(TaskDefinition, AMissedStartIsMadeUpAndBatteriesNeitherPreventNorStopIt) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  const std::string settings = "/t:Task/t:Settings";
  EXPECT_EQ(xml.One(settings + "/t:StartWhenAvailable"), "true");
  EXPECT_EQ(xml.One(settings + "/t:DisallowStartIfOnBatteries"), "false");
  EXPECT_EQ(xml.One(settings + "/t:StopIfGoingOnBatteries"), "false");
  EXPECT_EQ(xml.One(settings + "/t:Enabled"), "true");
  // The run may wait on the user: no time limit.
  EXPECT_EQ(xml.One(settings + "/t:ExecutionTimeLimit"), "PT0S");
}

TEST(TaskDefinition, ALogonTriggerForTheSameUserTakesTheRunEntrysPlace) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  EXPECT_EQ(xml.All("/t:Task/t:Triggers/*").size(), 2u);
  EXPECT_EQ(xml.One("/t:Task/t:Triggers/t:LogonTrigger/t:UserId"),
            "S-1-5-21-1004336348-1177238915-682003330-1001");
  EXPECT_EQ(xml.One("/t:Task/t:Triggers/t:LogonTrigger/t:Enabled"), "true");
}

TEST(TaskDefinition, TheTranslatedTextIsTheDescriptionNotTheName) {
  TaskDefinition task = Sample();
  task.description = L"Mise \u00e0 jour de Cadrelle & co";
  TaskXml xml(TaskDefinitionXml(task));
  ASSERT_TRUE(xml.Parsed());
  EXPECT_EQ(xml.One("/t:Task/t:RegistrationInfo/t:Description"),
            "Mise \xc3\xa0 jour de Cadrelle & co");
}

// The machine's own account: no logon trigger and no interactive token,
// the highest run level, and the silent run as the action.
TaskDefinition MachineSample() {
  TaskDefinition task = Sample();
  task.principal = schedule::TaskPrincipal::System;
  task.arguments = L"/quiet /L:FRENCH";
  return task;
}

TEST(TaskDefinition, TheMachineTaskRunsAsSystemWithoutALogonTrigger) {
  TaskXml xml(TaskDefinitionXml(MachineSample()));
  ASSERT_TRUE(xml.Parsed());
  const std::string principal = "/t:Task/t:Principals/t:Principal";
  EXPECT_EQ(xml.All(principal).size(), 1u);
  EXPECT_EQ(xml.One(principal + "/t:UserId"), "S-1-5-18");
  EXPECT_EQ(xml.One(principal + "/t:RunLevel"), "HighestAvailable");
  EXPECT_EQ(xml.All(principal + "/t:LogonType").size(), 0u);
  EXPECT_EQ(xml.All("/t:Task/t:Triggers/*").size(), 1u);
  EXPECT_EQ(xml.All("/t:Task/t:Triggers/t:LogonTrigger").size(), 0u);
  EXPECT_EQ(xml.One("/t:Task/t:Settings/t:StartWhenAvailable"), "true");
  EXPECT_EQ(xml.One("/t:Task/t:Actions/t:Exec/t:Arguments"), "/quiet /L:FRENCH");
  EXPECT_EQ(xml.One("/t:Task/t:Actions/@Context"), xml.One(principal + "/@id"));
}

class Principals : public ::testing::TestWithParam<schedule::TaskPrincipal> {};

TEST_P(Principals, TheWeeklyTriggerIsPutOffByARandomHourAtMost) {
  TaskDefinition task = Sample();
  task.principal = GetParam();
  TaskXml xml(TaskDefinitionXml(task));
  ASSERT_TRUE(xml.Parsed());
  EXPECT_EQ(schedule::kRandomDelayMinutes, 60);
  EXPECT_EQ(xml.One("/t:Task/t:Triggers/t:CalendarTrigger/t:RandomDelay"), "PT60M");
  // The logon trigger is the user's own moment: not put off.
  EXPECT_EQ(xml.All("/t:Task/t:Triggers/t:LogonTrigger/t:RandomDelay").size(), 0u);
}

struct TimeLimitCase {
  schedule::TaskPrincipal principal;
  const char* limit;
};

class TimeLimits : public ::testing::TestWithParam<TimeLimitCase> {};

// The user's run may wait on the user; the system account's run answers to
// nobody, and a hung one must not keep the later starts away for good.
TEST_P(TimeLimits, OnlyTheSystemAccountsRunIsEndedAfterHours) {
  TaskDefinition task = Sample();
  task.principal = GetParam().principal;
  TaskXml xml(TaskDefinitionXml(task));
  ASSERT_TRUE(xml.Parsed());
  EXPECT_EQ(schedule::kSystemRunHours, 4);
  EXPECT_EQ(xml.All("/t:Task/t:Settings/t:ExecutionTimeLimit").size(), 1u);
  EXPECT_EQ(xml.One("/t:Task/t:Settings/t:ExecutionTimeLimit"), GetParam().limit);
  EXPECT_EQ(xml.One("/t:Task/t:Settings/t:MultipleInstancesPolicy"), "IgnoreNew");
}

INSTANTIATE_TEST_SUITE_P(
    BothAccounts, TimeLimits,
    ::testing::Values(TimeLimitCase{schedule::TaskPrincipal::InteractiveUser, "PT0S"},
                      TimeLimitCase{schedule::TaskPrincipal::System, "PT4H"}));

INSTANTIATE_TEST_SUITE_P(BothAccounts, Principals,
                         ::testing::Values(schedule::TaskPrincipal::InteractiveUser,
                                           schedule::TaskPrincipal::System));

struct EscapeCase {
  const wchar_t* command;
  const char* expected;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, CharactersXmlReservesComeBackAsTheyWere) {
  TaskDefinition task = Sample();
  task.command = GetParam().command;
  task.userId = GetParam().command;  // any text the user's name may hold
  std::wstring text = TaskDefinitionXml(task);
  TaskXml xml(text);
  ASSERT_TRUE(xml.Parsed()) << Utf8(text);
  EXPECT_EQ(xml.One("/t:Task/t:Actions/t:Exec/t:Command"), GetParam().expected);
  EXPECT_EQ(xml.One("/t:Task/t:Principals/t:Principal/t:UserId"), GetParam().expected);
  // Nothing the path holds adds or ends an element.
  EXPECT_EQ(xml.All("/t:Task/t:Actions/t:Exec/*").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Escaping,
    ::testing::Values(
        EscapeCase{L"C:\\Tom & Jerry\\Cadrelle\\Cadrelle.exe", "C:\\Tom & Jerry\\Cadrelle\\Cadrelle.exe"},
        EscapeCase{L"C:\\a<b>\\Cadrelle.exe", "C:\\a<b>\\Cadrelle.exe"},
        EscapeCase{L"C:\\O'Brien's\\Cadrelle.exe", "C:\\O'Brien's\\Cadrelle.exe"},
        EscapeCase{L"C:\\\"quoted\"\\Cadrelle.exe", "C:\\\"quoted\"\\Cadrelle.exe"},
        EscapeCase{L"C:\\&amp;</Command>\\x.exe", "C:\\&amp;</Command>\\x.exe"},
        EscapeCase{L"C:\\Programme\\Pr\u00fcfung \u00e9t\u00e9\\Cadrelle.exe",
                   "C:\\Programme\\Pr\xc3\xbc" "fung \xc3\xa9t\xc3\xa9\\Cadrelle.exe"}));

TEST(TaskDefinition, ADayOutsideTheWeekGivesNoDefinition) {
  for (int day : {-1, 7, 100}) {
    TaskDefinition task = Sample();
    task.day = day;
    EXPECT_TRUE(TaskDefinitionXml(task).empty()) << day;
  }
}

}  // namespace
