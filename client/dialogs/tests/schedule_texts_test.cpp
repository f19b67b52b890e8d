/*
 * Checks the schedule dialog's texts against fixed expectations. Only the long-date case depends
 * on the machine's locale, so it checks just that the year appears in the text.
 */
#include "client/dialogs/schedule_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(ScheduleTexts, TimeOfDayHasTwoDigitMinutesAndSeconds) {
  const struct {
    int h, m, s;
    const char* text;
  } cases[] = {
      {7, 5, 30, "7:05:30"}, {7, 15, 3, "7:15:03"}, {0, 0, 0, "0:00:00"},
      {23, 59, 59, "23:59:59"}, {12, 10, 10, "12:10:10"},
  };
  // The hour is never padded, while minutes and seconds always take two digits, as "7:05:30"
  // shows.
  for (const auto& c : cases) EXPECT_EQ(dialogs::TimeOfDayText(c.h, c.m, c.s), c.text);
}

// Placeholders are filled in order, with the date first and the time second.
TEST(ScheduleTexts, NextRunSentence) {
  EXPECT_EQ(dialogs::NextRunText("Next: %s at %s", "Monday, 3 May 2027", "7:05:30"),
            "Next: Monday, 3 May 2027 at 7:05:30");
  // Texts put in are not formats.
  EXPECT_EQ(dialogs::NextRunText("%s/%s", "%s%d", "x"), "%s%d/x");
  // A string with only one placeholder takes the date only.
  EXPECT_EQ(dialogs::NextRunText("On %s", "d", "t"), "On d");
}

TEST(ScheduleTexts, SwitchedOffSentenceCutsAtTheFirstPercent) {
  EXPECT_EQ(dialogs::SwitchedOffNextRunText("Next automatic update: %s at %s", "none"),
            "Next automatic update: none");
  // A sentence with no percent sign is kept whole, and the replacement text follows its trailing
  // space directly.
  EXPECT_EQ(dialogs::SwitchedOffNextRunText("No placeholder ", "none"), "No placeholder none");
}

TEST(ScheduleTexts, FrequencyPart) {
  // Minus one gives the same four-week text as one; 3 and 255 are not known frequencies and give
  // an empty text.
  const std::pair<int, const char*> cases[] = {
      {0, "W"}, {1, "F"}, {-1, "F"}, {2, "T"}, {3, ""}, {255, ""},
  };
  for (const auto& [frequency, text] : cases)
    EXPECT_EQ(dialogs::FrequencyPart(frequency, "W", "F", "T"), text) << frequency;
}

TEST(ScheduleTexts, LongDateOfARealDayNamesItsYear) {
  std::string text = dialogs::LongDateText(2027, 5, 3);
  EXPECT_NE(text.find("2027"), std::string::npos) << text;
  EXPECT_EQ(dialogs::LongDateText(0, 0, 0), "");        // nothing stored
  EXPECT_EQ(dialogs::LongDateText(2027, 13, 1), "");
  EXPECT_EQ(dialogs::LongDateText(2027, 4, 31), "");   // no such day
}

}  // namespace
