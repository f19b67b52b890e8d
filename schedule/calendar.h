#pragma once
// Calendar dates of the schedule: the next due date and the due check. Pure
// civil-date arithmetic (no time_t), so month and year roll-over, daylight-
// saving changes and dates after 2038 need no special care: only local dates
// are stored, and a day is always one calendar step.
#include <cstdint>
#include <string>

namespace schedule {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// Years the schedule accepts: the range of the system's own date records.
inline constexpr int kFirstYear = 1601;
inline constexpr int kLastYear = 30827;

// True for a real date within the accepted years (no 31 April, no 29
// February outside leap years).
bool IsRealDate(const CalendarDate& date);

// Days since 1 January 1970 (negative before) and back; proleptic Gregorian.
int64_t DayNumber(const CalendarDate& date);
CalendarDate DateOfDayNumber(int64_t dayNumber);

// 0 Sunday .. 6 Saturday.
int Weekday(const CalendarDate& date);

CalendarDate AddDays(const CalendarDate& date, int64_t days);

// The first date on or after today + the frequency's span (7, 28 or 84
// days) that falls on `weekday` (0 Sunday .. 6 Saturday); at most six days
// later. A weekday outside 0..6 moves nothing; a frequency outside 0..2
// counts as weekly.
CalendarDate NextRunDate(const CalendarDate& today, int frequency, int weekday);

// The stored next-run date from its three texts, converted as decimal
// numbers (missing texts read as 0). A missing, broken or impossible date
// (month 13, year "abc", 30 February) gives a date that is not real.
CalendarDate StoredRunDate(const std::string& year, const std::string& month,
                           const std::string& day);

// A scheduled start is due from local midnight of the stored date on: true
// when today is on or after it. A date that is not real counts as due, so a
// schedule can never lock the user out of updates.
bool IsDue(const CalendarDate& today, const CalendarDate& stored);

}  // namespace schedule
