/*
 * Reads the system's local time into a LocalTime for the schedule.
 */
#include "schedule/clock.h"

#include <windows.h>

namespace schedule {

LocalTime SystemClock::Now() const {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return {{now.wYear, now.wMonth, now.wDay}, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace schedule
