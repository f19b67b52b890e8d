/*
 * Builds the schedule dialog's texts: a time of day, a long date in the user's locale, the
 * next-run sentence filled from its own placeholders, the sentence shown when the schedule is
 * switched off, and the text that names the frequency. Each function works alone and keeps no
 * state.
 */
#include "client/dialogs/schedule_texts.h"

#include <clocale>
#include <cstdio>
#include <ctime>

#include "win32/resources.h"

namespace dialogs {

std::string TimeOfDayText(int hour, int minute, int second) {
  return win32::Format("%d:%02d:%02d", hour, minute, second);
}

std::string LongDateText(int year, int month, int day) {
  // Any part out of range gives an empty text, so a stored date of zeros shows nothing.
  if (year < 1970 || year > 2037 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_isdst = -1;
  // mktime normalises an impossible day, so 31 April becomes 1 May; tm_mday is then no longer 31,
  // and the check below returns an empty text.
  if (std::mktime(&date) == static_cast<std::time_t>(-1)) return {};
  if (date.tm_mday != day) return {};  // 31 April and the like
  // Sets the whole program's locale to the user's default, so the "%#x" format gives that locale's
  // long date.
  std::setlocale(LC_ALL, "");
  char text[128] = {};
  size_t n = std::strftime(text, sizeof text, "%#x", &date);
  return std::string(text, n);
}

std::string NextRunText(const std::string& nextRun, const std::string& date,
                        const std::string& time) {
  // The string's own placeholders, filled one after the other; the texts put
  // in are never read as formats.
  std::string out;
  const std::string* values[] = {&date, &time};
  size_t used = 0;
  for (size_t i = 0; i < nextRun.size(); ++i) {
    if (nextRun[i] == '%' && i + 1 < nextRun.size() && nextRun[i + 1] == 's') {
      // Once `used` reaches 2, any third or later "%s" is dropped from the output.
      if (used < 2) out += *values[used++];
      ++i;
    } else if (nextRun[i] == '%' && i + 1 < nextRun.size() && nextRun[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += nextRun[i];
    }
  }
  return out;
}

std::string SwitchedOffNextRunText(const std::string& nextRun, const std::string& switchedOff) {
  // When there is no '%', find gives npos and substr keeps the whole sentence.
  return nextRun.substr(0, nextRun.find('%')) + switchedOff;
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
