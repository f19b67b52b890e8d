/*
 * Civil-date arithmetic for the schedule on plain year, month and day triples. A date becomes a
 * day count from 1 January 1970 and back, and weekday, adding days and the next run date all go
 * through that count, so month and year boundaries need no special case. The due check compares
 * dates field by field with the defaulted ordering and treats any unreal stored date as due.
 */
#include "schedule/calendar.h"

#include "env/setting_numbers.h"
#include "schedule/schedule_rules.h"

namespace schedule {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // kDays is indexed by month - 1, so the month must already be within 1..12. IsRealDate tests the
  // month before it gets here.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsRealDate(const CalendarDate& date) {
  return date.year >= kFirstYear && date.year <= kLastYear && date.month >= 1 &&
         date.month <= 12 && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

// Howard Hinnant's days-from-civil: eras of 400 years, March-based years so
// that the leap day is the last day of the year.
int64_t DayNumber(const CalendarDate& date) {
  // Years counted from March put February last, so January and February belong to the year before:
  // 15 February 2024 uses y = 2023.
  int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Rounds toward minus infinity for negative years, so each era covers whole 400-year blocks.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
  // Cumulative days from 1 March, where five months span 153 days: March (0) gives 0, April (1)
  // gives (153 + 2) / 5 = 31.
  int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1 January 1970 the era sum is 4 * 146097 + 135080 = 719468, so subtracting 719468 makes
  // that date day 0.
  return era * 146097 + dayOfEra - 719468;
}

CalendarDate DateOfDayNumber(int64_t dayNumber) {
  int64_t z = dayNumber + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t dayOfEra = z - era * 146097;
  // Removes the leap-day corrections so that a day of the era maps to its year within the era,
  // 0..399.
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February move back into the following civil year, undoing the March-based count.
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

int Weekday(const CalendarDate& date) {
  // 1 January 1970 was a Thursday (4).
  int64_t weekday = (DayNumber(date) + 4) % 7;
  // The % operator can give a negative result for dates before 1970, so the result is moved back
  // into 0..6.
  return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

CalendarDate AddDays(const CalendarDate& date, int64_t days) {
  return DateOfDayNumber(DayNumber(date) + days);
}

CalendarDate NextRunDate(const CalendarDate& today, int frequency, int weekday) {
  CalendarDate next = AddDays(today, SpanDays(frequency));
  if (weekday < 0 || weekday > 6) return next;
  int w = Weekday(next);
  // Example: the date falls on a Wednesday (3) and the wanted weekday is Monday (1), so it moves 1
  // - 3 + 7 = 5 days. If it is already on that weekday, it moves 0 days.
  return AddDays(next, w <= weekday ? weekday - w : weekday - w + 7);
}

CalendarDate StoredRunDate(const std::string& year, const std::string& month,
                           const std::string& day) {
  return {env::DecimalValue(year), env::DecimalValue(month), env::DecimalValue(day)};
}

bool IsDue(const CalendarDate& today, const CalendarDate& stored) {
  // Dates are ordered by year, then month, then day, following the member order of CalendarDate.
  return !IsRealDate(stored) || today >= stored;
}

}  // namespace schedule
