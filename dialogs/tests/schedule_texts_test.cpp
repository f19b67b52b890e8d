#include "dialogs/schedule_texts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <clocale>

#include <string>

namespace {

TEST(ScheduleTexts, TimeOfDayHasTwoDigitMinutesAndSeconds) {
  const struct {
    int h, m, s;
    const char* text;
  } cases[] = {
      {7, 5, 30, "7:05:30"}, {7, 15, 3, "7:15:03"}, {0, 0, 0, "0:00:00"},
      {23, 59, 59, "23:59:59"}, {12, 10, 10, "12:10:10"},
  };
  for (const auto& c : cases) EXPECT_EQ(dialogs::TimeOfDayText(c.h, c.m, c.s), c.text);
}

TEST(ScheduleTexts, NextRunSentence) {
  EXPECT_EQ(dialogs::NextRunText("Next: %s at %s", "Monday, 3 May 2027", "7:05:30"),
            "Next: Monday, 3 May 2027 at 7:05:30");
  // Texts put in are not formats.
  EXPECT_EQ(dialogs::NextRunText("%s/%s", "%s%d", "x"), "%s%d/x");
  // A string with only one placeholder takes the date only.
  EXPECT_EQ(dialogs::NextRunText("On %s", "d", "t"), "On d");
}

TEST(ScheduleTexts, SentenceWithoutDateCutsAtTheFirstPercent) {
  EXPECT_EQ(dialogs::NextRunWithoutDateText("Next automatic update: %s at %s", "none"),
            "Next automatic update: none");
  EXPECT_EQ(dialogs::NextRunWithoutDateText("No placeholder ", "none"), "No placeholder none");
}

TEST(ScheduleTexts, FrequencyPart) {
  const std::pair<int, const char*> cases[] = {
      {0, "W"}, {1, "F"}, {-1, "F"}, {2, "T"}, {3, ""}, {255, ""},
  };
  for (const auto& [frequency, text] : cases)
    EXPECT_EQ(dialogs::FrequencyPart(frequency, "W", "F", "T"), text) << frequency;
}

// The long date names the year and the right weekday (as the system's own
// calendar gives it), also past January 2038.
TEST(ScheduleTexts, LongDateOfARealDayNamesItsYearAndWeekday) {
  const struct {
    int year, month, day;
  } cases[] = {{2027, 5, 3}, {2000, 1, 1}, {2028, 2, 29}, {2037, 12, 31},
               {2038, 1, 19}, {2038, 1, 20}, {2040, 5, 3}, {2100, 3, 1}};
  for (const auto& c : cases) {
    std::string text = dialogs::LongDateText(c.year, c.month, c.day);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(std::to_string(c.year)), std::string::npos);
    SYSTEMTIME day{};
    day.wYear = static_cast<WORD>(c.year);
    day.wMonth = static_cast<WORD>(c.month);
    day.wDay = static_cast<WORD>(c.day);
    FILETIME asFileTime;
    ASSERT_TRUE(::SystemTimeToFileTime(&day, &asFileTime));
    ASSERT_TRUE(::FileTimeToSystemTime(&asFileTime, &day));  // fills the weekday
    char weekday[64] = {};
    ASSERT_GT(::GetLocaleInfoA(LOCALE_USER_DEFAULT,
                               LOCALE_SDAYNAME1 + (day.wDayOfWeek + 6) % 7, weekday,
                               sizeof weekday),
              0);
    EXPECT_NE(text.find(weekday), std::string::npos) << weekday;
  }
}

TEST(ScheduleTexts, LongDateOfNoRealDayIsEmpty) {
  EXPECT_EQ(dialogs::LongDateText(0, 0, 0), "");        // nothing stored
  EXPECT_EQ(dialogs::LongDateText(2027, 13, 1), "");
  EXPECT_EQ(dialogs::LongDateText(2027, 4, 31), "");   // no such day
  EXPECT_EQ(dialogs::LongDateText(2027, 2, 29), "");   // not a leap year
  EXPECT_EQ(dialogs::LongDateText(2100, 2, 29), "");
  EXPECT_EQ(dialogs::LongDateText(2027, 5, 0), "");
}

// The C runtime's locale is process-wide: a formatter that set it would
// change it under every other thread's feet.
TEST(ScheduleTexts, LongDateLeavesTheProcessLocaleAlone) {
  std::setlocale(LC_ALL, "C");
  EXPECT_FALSE(dialogs::LongDateText(2027, 5, 3).empty());
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

}  // namespace
