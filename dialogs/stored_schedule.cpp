/*
 * Fills a StoredSchedule from the client's settings. The time and list fields are read as numbers,
 * and the next-run date as decimal texts.
 */
#include "dialogs/stored_schedule.h"

#include "env/settings_values.h"

namespace dialogs {

StoredSchedule ReadStoredSchedule() {
  StoredSchedule stored;
  stored.frequency = env::SettingNumber("Frequency");
  stored.day = env::SettingNumber("Day");
  stored.hour = env::SettingNumber("Hour");
  stored.minute = env::SettingNumber("Minute");
  stored.second = env::SettingNumber("Second");
  stored.nextYear = env::SettingDecimal("NextYearRun");
  stored.nextMonth = env::SettingDecimal("NextMonthRun");
  stored.nextDay = env::SettingDecimal("NextDayRun");
  // The switched-off flag comes from its own settings call, not from a number read here.
  stored.switchedOff = env::UpdatesSwitchedOff();
  return stored;
}

}  // namespace dialogs
