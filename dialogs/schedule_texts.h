#pragma once
// The texts of the scheduled-run choice: when the next automatic update
// comes and how often they run. Pure: the resource strings come in as
// arguments.
#include <string>

namespace dialogs {

// "7:05:30": hours as they are, minutes and seconds with two digits.
std::string TimeOfDayText(int hour, int minute, int second);

// The long date of a day in the user's locale ("%#x"); empty when the date
// is not a real one.
std::string LongDateText(int year, int month, int day);

// The next-run sentence: `nextRun` (string 1075) has two "%s", for the date
// and the time. Without a date to show (switched off, or no real date
// stored): `nextRun` up to its first "%", then `instead` (string 1076 or 1077).
std::string NextRunText(const std::string& nextRun, const std::string& date,
                        const std::string& time);
std::string NextRunWithoutDateText(const std::string& nextRun, const std::string& instead);

// The frequency part for the stored Frequency: 0, 1 (also absent, -1) and 2
// give the three texts; other values give the empty text.
std::string FrequencyPart(int frequency, const std::string& weekly, const std::string& fourWeeks,
                          const std::string& twelveWeeks);

}  // namespace dialogs
