#include "dialogs/schedule_texts.h"

#include <cstdio>
#include <ctime>

#include "win32/placeholders.h"
#include "win32/resources.h"

namespace dialogs {

std::string TimeOfDayText(int hour, int minute, int second) {
  return win32::Format("%d:%02d:%02d", hour, minute, second);
}

namespace {
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// 0 Sunday .. 6 Saturday, for any day of the Gregorian calendar.
int Weekday(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}
}  // namespace

// The fields are filled here rather than through mktime: our time_t is 32
// bits wide and would end the calendar in January 2038.
std::string LongDateText(int year, int month, int day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return {};
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_wday = Weekday(year, month, day);
  for (int m = 1; m < month; ++m) date.tm_yday += DaysInMonth(year, m);
  date.tm_yday += day - 1;
  date.tm_isdst = -1;
  // In the locale the program chose at start-up (the user's): setting it
  // here would change it for every thread of the process at once.
  char text[128] = {};
  size_t n = std::strftime(text, sizeof text, "%#x", &date);
  return std::string(text, n);
}

std::string NextRunText(const std::string& nextRun, const std::string& date,
                        const std::string& time) {
  return win32::FillPlaceholders(nextRun, {date, time});
}

std::string NextRunWithoutDateText(const std::string& nextRun, const std::string& instead) {
  return nextRun.substr(0, nextRun.find('%')) + instead;
}

std::string FrequencyPart(int frequency, const std::string& weekly, const std::string& fourWeeks,
                          const std::string& twelveWeeks) {
  switch (frequency) {
    case 0:
      return weekly;
    case -1:
    case 1:
      return fourWeeks;
    case 2:
      return twelveWeeks;
    default:
      return {};
  }
}

}  // namespace dialogs
