#pragma once
// The stored schedule as the schedule dialogs show it. The caller reads it
// (ReadStoredSchedule) and hands it to the dialogs, which touch no registry.
#include <string>

namespace dialogs {

struct StoredSchedule {
  int frequency = -1;  // Frequency: 0 weekly, 1 every four weeks, 2 every twelve; -1 absent
  int day = -1;        // Day: 0 Sunday .. 6 Saturday; -1 absent
  int hour = -1;       // Hour, Minute, Second; -1 absent
  int minute = -1;
  int second = -1;
  int nextYear = 0;    // NextYearRun, NextMonthRun, NextDayRun (decimal texts); 0 absent
  int nextMonth = 0;
  int nextDay = 0;
  bool switchedOff = false;  // Disable reads 1
};

// The values of the client's registry key.
StoredSchedule ReadStoredSchedule();

}  // namespace dialogs
