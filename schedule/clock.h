#pragma once
// The local date and time the schedule works from. Tests put a fixed clock
// in place of the system's.
#include "schedule/calendar.h"

namespace schedule {

struct LocalTime {
  CalendarDate date;
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// The system's local time (GetLocalTime).
class SystemClock : public Clock {
 public:
  LocalTime Now() const override;
};

// A clock that says what it was told.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime now) : now_(now) {}
  LocalTime Now() const override { return now_; }
  void Set(LocalTime now) { now_ = now; }

 private:
  LocalTime now_;
};

}  // namespace schedule
