#include "schedule/task_definition.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "schedule/schedule_rules.h"

namespace schedule {

namespace {

const wchar_t* const kDayElements[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                       L"Thursday", L"Friday", L"Saturday"};

// Numbers are formatted narrow and widened: the wide printf behind
// swprintf and std::to_wstring in the MinGW runtime imports functions
// XP's msvcrt.dll lacks, and these texts are digits only.
std::wstring WideNumber(int number) {
  const std::string text = std::to_string(number);
  return std::wstring(text.begin(), text.end());
}

// Local time without a zone: the trigger follows the computer's clock, as
// the work item's does.
std::wstring StartBoundary(const CalendarDate& date, int hour, int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00", date.year, date.month, date.day,
                hour, minute);
  return std::wstring(text, text + std::strlen(text));
}

}  // namespace

std::wstring XmlText(const std::wstring& text) {
  std::wstring escaped;
  escaped.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': escaped += L"&amp;"; break;
      case L'<': escaped += L"&lt;"; break;
      case L'>': escaped += L"&gt;"; break;
      case L'\'': escaped += L"&apos;"; break;
      case L'"': escaped += L"&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::wstring TaskDefinitionXml(const TaskDefinition& task) {
  if (task.day < 0 || task.day > 6) return {};
  const bool system = task.principal == TaskPrincipal::System;
  const std::wstring user = XmlText(system ? std::wstring(kSystemSid) : task.userId);
  std::wstring xml;
  xml += L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
  xml += L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n";
  xml += L"  <RegistrationInfo>\r\n";
  xml += L"    <Description>" + XmlText(task.description) + L"</Description>\r\n";
  xml += L"  </RegistrationInfo>\r\n";
  xml += L"  <Triggers>\r\n";
  xml += L"    <CalendarTrigger>\r\n";
  xml += L"      <StartBoundary>" + StartBoundary(task.startDate, task.hour, task.minute) +
         L"</StartBoundary>\r\n";
  xml += L"      <Enabled>true</Enabled>\r\n";
  xml += L"      <RandomDelay>PT" + WideNumber(kRandomDelayMinutes) + L"M</RandomDelay>\r\n";
  xml += L"      <ScheduleByWeek>\r\n";
  xml += L"        <DaysOfWeek><" + std::wstring(kDayElements[task.day]) + L" /></DaysOfWeek>\r\n";
  xml += L"        <WeeksInterval>" + WideNumber(WeeksInterval(task.frequency)) +
         L"</WeeksInterval>\r\n";
  xml += L"      </ScheduleByWeek>\r\n";
  xml += L"    </CalendarTrigger>\r\n";
  if (!system) {
    xml += L"    <LogonTrigger>\r\n";
    xml += L"      <Enabled>true</Enabled>\r\n";
    xml += L"      <UserId>" + user + L"</UserId>\r\n";
    xml += L"    </LogonTrigger>\r\n";
  }
  xml += L"  </Triggers>\r\n";
  xml += L"  <Principals>\r\n";
  xml += L"    <Principal id=\"Author\">\r\n";
  xml += L"      <UserId>" + user + L"</UserId>\r\n";
  if (!system) xml += L"      <LogonType>InteractiveToken</LogonType>\r\n";
  xml += L"      <RunLevel>HighestAvailable</RunLevel>\r\n";
  xml += L"    </Principal>\r\n";
  xml += L"  </Principals>\r\n";
  xml += L"  <Settings>\r\n";
  xml += L"    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\r\n";
  xml += L"    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\r\n";
  xml += L"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\r\n";
  xml += L"    <StartWhenAvailable>true</StartWhenAvailable>\r\n";
  xml += L"    <Enabled>true</Enabled>\r\n";
  // The user's run waits for the user's answer and then for the components'
  // installers: no time limit (the default ends a task after three days).
  // The system account's run answers to nobody: one that hangs (an
  // installer waiting on a window no one sees) would, with IgnoreNew, keep
  // every later start away, so it is ended after kSystemRunHours.
  xml += L"    <ExecutionTimeLimit>" +
         (system ? L"PT" + WideNumber(kSystemRunHours) + L"H" : std::wstring(L"PT0S")) +
         L"</ExecutionTimeLimit>\r\n";
  xml += L"  </Settings>\r\n";
  xml += L"  <Actions Context=\"Author\">\r\n";
  xml += L"    <Exec>\r\n";
  xml += L"      <Command>" + XmlText(task.command) + L"</Command>\r\n";
  xml += L"      <Arguments>" + XmlText(task.arguments) + L"</Arguments>\r\n";
  xml += L"    </Exec>\r\n";
  xml += L"  </Actions>\r\n";
  xml += L"</Task>\r\n";
  return xml;
}

}  // namespace schedule
