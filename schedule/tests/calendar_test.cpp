// Next-run dates, the due check and the week counter as tables.
#include <gtest/gtest.h>

#include "schedule/calendar.h"
#include "schedule/schedule_rules.h"

namespace schedule {
namespace {

// Each row gives a start date, a frequency, a weekday (0 is Sunday) and the expected next run.
// Frequency 0 adds one week, 1 adds four and 2 adds twelve; the date then moves forward to the
// named weekday. For example, 9 December 2026 (a Wednesday) plus 7 days is 16 December, and moving
// on to Monday gives 21 December. Other frequencies count as weekly.
TEST(NextRunDate, Table) {
  struct Case {
    CalendarDate today;
    int frequency, weekday;
    CalendarDate next;
    const char* why;
  } cases[] = {
      // 2026-12-09 is a Wednesday.
      {{2026, 12, 9}, 0, 1, {2026, 12, 21}, "Wednesday + 7 is a Wednesday, then on to Monday"},
      {{2026, 12, 9}, 0, 3, {2026, 12, 16}, "exactly a week when the day is today's"},
      {{2026, 12, 9}, 2, 3, {2027, 3, 3}, "exactly 84 days"},
      {{2026, 12, 9}, 1, 3, {2027, 1, 6}, "exactly 28 days"},
      {{2026, 12, 20}, 1, 0, {2027, 1, 17}, "20 December + 4 weeks: January of the next year"},
      {{2026, 12, 20}, 1, 6, {2027, 1, 23}, "roll-over plus six days"},
      {{2027, 3, 24}, 0, 3, {2027, 3, 31}, "across the spring daylight-saving change"},
      {{2027, 10, 27}, 0, 0, {2027, 11, 7}, "across the autumn change, then to Sunday"},
      {{2028, 2, 22}, 0, 2, {2028, 2, 29}, "leap day"},
      {{2027, 2, 22}, 0, 1, {2027, 3, 1}, "no leap day in 2027"},
      {{2038, 1, 10}, 1, 2, {2038, 2, 9}, "past 19 January 2038"},
      {{2099, 12, 30}, 2, 4, {2100, 3, 25}, "2100 is no leap year"},
      {{2026, 12, 9}, 7, 1, {2026, 12, 21}, "frequency 7 counts as weekly"},
      {{2026, 12, 9}, -1, 1, {2026, 12, 21}, "frequency -1 counts as weekly"},
      {{2026, 12, 9}, 0, 9, {2026, 12, 16}, "a day outside the week moves nothing"},
  };
  for (const Case& c : cases) {
    CalendarDate next = NextRunDate(c.today, c.frequency, c.weekday);
    EXPECT_EQ(next, c.next) << c.why << ": got " << next.year << "-" << next.month << "-"
                            << next.day;
    // The weekday is checked only for days 0 to 6, because a day outside the week leaves the date
    // where the interval put it.
    if (c.weekday >= 0 && c.weekday <= 6) {
      EXPECT_EQ(Weekday(next), c.weekday) << c.why;
    }
  }
}

// Day 0 is 1 January 1970, a Thursday (4). The loop steps 13 days at a time from 1601 up to 2400
// and checks that each day number turns into a real date and back again. It also checks that
// adding one day adds exactly one to the day number.
TEST(Calendar, DayNumbersRoundTripAndWeekdaysAreKnownOnes) {
  EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
  EXPECT_EQ(Weekday({1970, 1, 1}), 4);
  EXPECT_EQ(Weekday({2000, 1, 1}), 6);
  EXPECT_EQ(Weekday({2038, 1, 19}), 2);
  EXPECT_EQ(Weekday({1601, 1, 1}), 1);
  for (int64_t n = DayNumber({1601, 1, 1}); n < DayNumber({2401, 1, 1}); n += 13) {
    CalendarDate date = DateOfDayNumber(n);
    ASSERT_TRUE(IsRealDate(date)) << n;
    ASSERT_EQ(DayNumber(date), n);
    ASSERT_EQ(DayNumber(AddDays(date, 1)), n + 1);
  }
}

// A broken stored text has to come back as a date that IsRealDate refuses, such as month 13, 31
// April or 29 February 2027. A year followed by stray characters ("2027x") still counts as a real
// date.
TEST(StoredRunDate, BrokenTextsGiveDatesThatAreNotReal) {
  struct Case {
    const char *year, *month, *day;
    bool real;
  } cases[] = {
      {"2027", "1", "17", true}, {"2027", "13", "1", false}, {"abc", "1", "1", false},
      {"", "", "", false},       {"2027", "2", "29", false}, {"2028", "2", "29", true},
      {"2027", "4", "31", false}, {"2027", "0", "5", false}, {"-2027", "1", "1", false},
      {"2050", "6", "30", true},  {"2027x", "6", "30", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRealDate(StoredRunDate(c.year, c.month, c.day)), c.real)
        << c.year << "-" << c.month << "-" << c.day;
}

// A run is due on the stored date and on any later date. A missing stored date (all zeros) or one
// that is not real also counts as due, so bad stored data leads to a run rather than to no run at
// all.
TEST(IsDue, TheDayBeforeIsNotTheDayAndAfterAreAndBrokenDatesAre) {
  CalendarDate stored{2027, 1, 17};
  EXPECT_FALSE(IsDue({2027, 1, 16}, stored));
  EXPECT_TRUE(IsDue({2027, 1, 17}, stored));
  EXPECT_TRUE(IsDue({2027, 1, 18}, stored));
  EXPECT_TRUE(IsDue({2028, 1, 1}, stored));
  EXPECT_FALSE(IsDue({2026, 12, 31}, stored));
  EXPECT_FALSE(IsDue({2038, 1, 18}, {2040, 2, 29}));
  EXPECT_TRUE(IsDue({2026, 1, 1}, {0, 0, 0}));      // missing
  EXPECT_TRUE(IsDue({2026, 1, 1}, {2027, 13, 1}));  // month 13
}

// A monthly start (frequency 1) goes on only when the counter reaches 4, and a quarterly start
// (frequency 2) only at 12; in both cases the counter is then stored as 1. Below that limit the
// counter is stored plus one. A counter of 0, or one past the limit, goes on and stores 1, while
// -1 goes on and stores nothing. Weekly frequencies (0 and 7) always go on and never store a
// counter.
TEST(WeekCounter, EveryFourthOrTwelfthWeeklyStartGoesOn) {
  struct Case {
    int counter, frequency;
    bool goOn;
    int store;  // 0: nothing stored
  } cases[] = {
      {-1, 1, true, 0}, {1, 1, false, 2}, {2, 1, false, 3},  {3, 1, false, 4},
      {4, 1, true, 1},  {1, 2, false, 2}, {11, 2, false, 12}, {12, 2, true, 1},
      {4, 2, false, 5}, {3, 0, true, 0},  {3, 7, true, 0},    {9, 1, true, 1},
      {0, 1, true, 1},  {200, 2, true, 1},
  };
  for (const Case& c : cases) {
    WeekCounterStep step = StepWeekCounter(c.counter, c.frequency);
    EXPECT_EQ(step.goOn, c.goOn) << c.counter << "/" << c.frequency;
    EXPECT_EQ(step.store.value_or(0), c.store) << c.counter << "/" << c.frequency;
  }
}

// Starting from 1, the counter steps 2, 3, 4 and then goes on and resets to 1. Over 12 weekly
// starts that gives 3 runs.
TEST(WeekCounter, FrequencyOneRunsOnEveryFourthStartFromAFreshCounter) {
  int counter = 1, runs = 0;
  for (int week = 0; week < 12; ++week) {
    WeekCounterStep step = StepWeekCounter(counter, 1);
    if (step.goOn) ++runs;
    // Frequency 1 stores a counter on every step shown in the table above, so dereferencing here
    // is expected to succeed.
    counter = *step.store;
  }
  EXPECT_EQ(runs, 3);
}

// The work-item day bits use bit n for day n. The network-job bits start at Monday, so Sunday
// becomes 0x40. A day outside 0 to 6 gives 0, and ConfigureTask refuses an empty day mask.
// JobTimeMs counts milliseconds since midnight: 23:59:59 is 86399 seconds, which is 86399000 ms.
TEST(ScheduleRules, DayBitsIntervalsAndJobTime) {
  EXPECT_EQ(WorkItemDayBits(0), 0x01);
  EXPECT_EQ(WorkItemDayBits(6), 0x40);
  EXPECT_EQ(WorkItemDayBits(7), 0);
  EXPECT_EQ(WorkItemDayBits(-1), 0);
  EXPECT_EQ(NetworkJobDayBits(0), 0x40);
  EXPECT_EQ(NetworkJobDayBits(1), 0x01);
  EXPECT_EQ(NetworkJobDayBits(6), 0x20);
  EXPECT_EQ(NetworkJobDayBits(9), 0);
  EXPECT_EQ(WeeksInterval(0), 1);
  EXPECT_EQ(WeeksInterval(1), 4);
  EXPECT_EQ(WeeksInterval(2), 12);
  EXPECT_EQ(WeeksInterval(7), 1);
  EXPECT_EQ(JobTimeMs(23, 59, 59), 86399000u);
  EXPECT_EQ(JobTimeMs(7, 5, 30), 25530000u);
}

}  // namespace
}  // namespace schedule
