#pragma once
// The Task Scheduler 2.0 definition of the schedule, as the XML text that
// ITaskFolder::RegisterTask takes. Pure: built and checked without Windows.
#include <string>

#include "schedule/calendar.h"

namespace schedule {

struct TaskDefinition {
  std::wstring command;    // the client's program path, as it is (no quotes)
  std::wstring arguments;  // "/S /L:" + language
  std::wstring userId;     // the account that set the schedule up
  CalendarDate startDate;  // the first day the trigger may fire
  int hour = 0, minute = 0;
  int frequency = 0;  // 0 weekly, 1 every four weeks, 2 every twelve weeks
  int day = 0;        // 0 Sunday .. 6 Saturday
};

// The task: a weekly calendar trigger on the day and time, every 1, 4 or 12
// weeks, and a logon trigger for the same user (the client's own due check
// at logon: Windows starts no program that needs elevation from the Run
// list); the highest run level with the user's interactive token, so that
// the scheduled-run dialog shows on that user's desktop; a missed start is
// made up when the computer is next on, and battery power neither stops
// nor prevents it. A day outside 0..6 gives the empty text: a weekly
// trigger without a day is refused.
std::wstring TaskDefinitionXml(const TaskDefinition& task);

// Text for an XML element or attribute: & < > ' " as entities.
std::wstring XmlText(const std::wstring& text);

}  // namespace schedule
