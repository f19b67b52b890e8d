#pragma once
// The Task Scheduler 2.0 definition of the schedule, as the XML text that
// ITaskFolder::RegisterTask takes. Pure: built and checked without Windows.
#include <string>

#include "schedule/calendar.h"

namespace schedule {

// Every weekly start is put off by a random time up to this many minutes,
// so that a maker's many installations, most of which keep the offered day
// and time, do not all ask its server in the same minute. An hour keeps the
// run close to the time the user chose.
inline constexpr int kRandomDelayMinutes = 60;

// The longest the system account's silent run may take before the Task
// Scheduler ends it. A silent run downloads and installs a few components:
// on a slow line that takes well under an hour. Four hours leave room for
// a large set and still free the task the same day, long before its next
// weekly start; the user's own run has no limit (it waits on the user).
inline constexpr int kSystemRunHours = 4;

// The account the task runs as.
enum class TaskPrincipal {
  InteractiveUser,  // the user who set it up, with a logon trigger of theirs
  System,           // the machine's own account (a machine policy)
};

struct TaskDefinition {
  std::wstring command;    // the client's program path, as it is (no quotes)
  std::wstring arguments;  // "/S /L:" + language, or the silent run's
  TaskPrincipal principal = TaskPrincipal::InteractiveUser;
  std::wstring userId;       // the interactive user's SID ("S-1-5-21-...")
  std::wstring description;  // shown by the Task Scheduler; translated
  CalendarDate startDate;  // the first day the trigger may fire
  int hour = 0, minute = 0;
  int frequency = 0;  // 0 weekly, 1 every four weeks, 2 every twelve weeks
  int day = 0;        // 0 Sunday .. 6 Saturday
};

// The task: a weekly calendar trigger on the day and time, every 1, 4 or 12
// weeks, put off by up to kRandomDelayMinutes. For the interactive user
// also a logon trigger of that user (the client's own due check at logon:
// Windows starts no program that needs elevation from the Run list) and
// the highest run level with the user's interactive token, so that the
// scheduled-run dialog shows on that user's desktop. For the system
// account (S-1-5-18) no logon trigger: the silent run needs nobody, and
// a run still going after kSystemRunHours is ended. A
// missed start is made up when the computer is next on, and battery power
// neither stops nor prevents it. A day outside 0..6 gives the empty text:
// a weekly trigger without a day is refused.
std::wstring TaskDefinitionXml(const TaskDefinition& task);

// The system account's SID, as the machine task names its principal.
inline constexpr const wchar_t* kSystemSid = L"S-1-5-18";

// Text for an XML element or attribute: & < > ' " as entities.
std::wstring XmlText(const std::wstring& text);

}  // namespace schedule
