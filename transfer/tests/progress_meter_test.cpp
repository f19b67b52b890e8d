// The bar and counter arithmetic of the progress dialog, case by case.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "transfer/progress_meter.h"

namespace {

using transfer::MeterUnit;
using transfer::ProgressMeter;

// The kinds passed to Apply: advance moves the position, a new item records where the next item
// starts, and a retry returns the position to that recorded start.
constexpr long kAdvance = -1, kNewItem = 0, kRetry = 1;
// Ranges of several GiB push the bar range past INT_MAX, which is where scaling starts.
constexpr uint64_t kGiB = 1ull << 30;

// One Apply call: an amount and its kind.
struct Step {
  uint64_t amount;
  long kind;
};

// The expected state after all steps: the unscaled position, and the bar range and bar position as
// the int values a progress bar takes.
struct MeterCase {
  const char* name;
  MeterUnit unit;
  uint64_t range;
  std::vector<Step> steps;
  uint64_t position;
  int barRange;
  int barPosition;
  const char* counter;  // byte modes only
};

// Worked example, "rollback undoes exactly the current file": 0 + 30000, the new item marks 30000,
// then +20000 +5000 gives 55000, and the retry returns to 30000. The counter truncates to KB, so
// 30000/1024 gives 29 and 100000/1024 gives 97. In the scaled cases the bar is shifted by the
// smallest power of two that fits the range into an int: 5 GiB needs /4, and 4096 GiB needs >>12.
// A counter beyond INT_MAX KB holds at INT_MAX. In Files mode the amount is the item's index, not
// an increment: the advances 1, 2 end at 2.
TEST(ProgressMeterTest, BarAndCounterFollowTheSteps) {
  const MeterCase cases[] = {
      {"nothing yet", MeterUnit::Bytes, 10240, {}, 0, 10240, 0, "0 / 10 KB"},
      {"range 0 pins every advance at 0", MeterUnit::Bytes, 0,
       {{kNewItem, 0}, {500, kAdvance}, {5000, kAdvance}}, 0, 0, 0, "0 / 0 KB"},
      {"advances add up", MeterUnit::Bytes, 10240,
       {{0, kNewItem}, {1023, kAdvance}, {1023, kAdvance}, {2050, kAdvance}}, 4096, 10240, 4096,
       "4 / 10 KB"},
      {"KB are truncated", MeterUnit::Bytes, 2047, {{1023, kAdvance}}, 1023, 2047, 1023,
       "0 / 1 KB"},
      {"overshoot pins bar and counter at the range", MeterUnit::Bytes, 10240,
       {{8192, kAdvance}, {8192, kAdvance}}, 10240, 10240, 10240, "10 / 10 KB"},
      {"rollback undoes exactly the current file", MeterUnit::Bytes, 100000,
       {{0, kNewItem}, {30000, kAdvance}, {0, kNewItem}, {20000, kAdvance}, {5000, kAdvance},
        {0, kRetry}},
       30000, 100000, 30000, "29 / 97 KB"},
      {"rollback after four attempts returns to where the file started", MeterUnit::Bytes,
       100000,
       {{0, kNewItem}, {10000, kAdvance}, {0, kNewItem}, {6000, kAdvance}, {6000, kAdvance},
        {6000, kAdvance}, {6000, kAdvance}, {0, kRetry}, {6000, kAdvance}},
       16000, 100000, 16000, "15 / 97 KB"},
      {"rollback after an overshoot returns to where the file started", MeterUnit::Bytes, 10000,
       {{0, kNewItem}, {8000, kAdvance}, {0, kNewItem}, {1000, kAdvance}, {5000, kAdvance},
        {0, kRetry}},
       8000, 10000, 8000, "7 / 9 KB"},
      // The worker's steps when a cut file is continued (download_components):
      // after a Try again the kept bytes are counted again with the rest...
      {"a resume after a rollback counts the kept bytes once", MeterUnit::Bytes, 100000,
       {{0, kNewItem}, {4000, kAdvance}, {0, kNewItem}, {9000, kAdvance}, {0, kRetry},
        {9000, kAdvance}, {1000, kAdvance}},
       14000, 100000, 14000, "13 / 97 KB"},
      // ...and a 200 that sends the whole file again rolls the kept bytes back.
      {"a file sent whole after a cut counts once", MeterUnit::Bytes, 100000,
       {{0, kNewItem}, {4000, kAdvance}, {0, kNewItem}, {9000, kAdvance}, {10000, kAdvance},
        {0, kRetry}, {10000, kAdvance}},
       14000, 100000, 14000, "13 / 97 KB"},
      {"a second rollback changes nothing", MeterUnit::Bytes, 10000,
       {{0, kNewItem}, {3000, kAdvance}, {0, kRetry}, {0, kRetry}}, 0, 10000, 0, "0 / 9 KB"},
      {"a new file keeps what the last one did", MeterUnit::Bytes, 10000,
       {{4000, kAdvance}, {0, kNewItem}, {0, kRetry}}, 4000, 10000, 4000, "3 / 9 KB"},
      {"a range of exactly 2 GB - 1 is not scaled", MeterUnit::Bytes, INT_MAX,
       {{1024, kAdvance}}, 1024, INT_MAX, 1024, "1 / 2097151 KB"},
      {"5 GB: the bar is scaled by 4, the counter is not", MeterUnit::Bytes, 5 * kGiB,
       {{3 * kGiB, kAdvance}}, 3 * kGiB, static_cast<int>(5 * kGiB / 4),
       static_cast<int>(3 * kGiB / 4), "3145728 / 5242880 KB"},
      {"5 GB: an overshoot pins at the full size", MeterUnit::Bytes, 5 * kGiB,
       {{3 * kGiB, kAdvance}, {3 * kGiB, kAdvance}}, 5 * kGiB, static_cast<int>(5 * kGiB / 4),
       static_cast<int>(5 * kGiB / 4), "5242880 / 5242880 KB"},
      {"beyond 2 TB the counter holds at the largest int", MeterUnit::Bytes, 4096 * kGiB,
       {{3 * kGiB, kAdvance}}, 3 * kGiB, static_cast<int>((4096 * kGiB) >> 12),
       static_cast<int>((3 * kGiB) >> 12), "3145728 / 2147483647 KB"},
      {"files: the bar shows the file being copied", MeterUnit::Files, 3,
       {{1, kAdvance}, {2, kAdvance}}, 2, 3, 2, nullptr},
      {"files: past the last one the bar stays full", MeterUnit::Files, 3,
       {{1, kAdvance}, {2, kAdvance}, {3, kAdvance}, {4, kAdvance}}, 3, 3, 3, nullptr},
      {"files: an empty list leaves the bar at 0", MeterUnit::Files, 0, {}, 0, 0, 0, nullptr},
      {"files: a rollback returns to where the item started", MeterUnit::Files, 5,
       {{1, kAdvance}, {0, kNewItem}, {2, kAdvance}, {0, kRetry}}, 1, 5, 1, nullptr},
  };
  // A fresh meter for each case, so no state carries over from the case before.
  for (const MeterCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressMeter meter(c.unit, c.range);
    for (const Step& step : c.steps) meter.Apply(step.amount, step.kind);
    EXPECT_EQ(meter.Position(), c.position);
    EXPECT_EQ(meter.BarRange(), c.barRange);
    EXPECT_EQ(meter.BarPosition(), c.barPosition);
    // Holds in every case, overshoots and scaled ranges included.
    EXPECT_LE(meter.BarPosition(), meter.BarRange());
    if (c.counter) {
      EXPECT_EQ(meter.CounterText(), c.counter);
    }
    // Only the byte unit shows a KB counter; Files cases leave counter null.
    EXPECT_EQ(meter.ShowsCounter(), c.unit == MeterUnit::Bytes);
  }
}

// Trace: advance to 1, the new item marks 1, advance to 2 gives two files done. The first retry
// drops FilesDone to 1 and the position back to the marked 1. Further retries lower FilesDone but
// stop at zero, while the position stays at 1.
TEST(ProgressMeterTest, FilesAreCountedAndUncounted) {
  ProgressMeter meter(MeterUnit::Files, 4);
  meter.Apply(1, kAdvance);
  meter.Apply(0, kNewItem);
  meter.Apply(2, kAdvance);
  EXPECT_EQ(meter.FilesDone(), 2u);
  meter.Apply(0, kRetry);
  EXPECT_EQ(meter.FilesDone(), 1u);
  meter.Apply(0, kRetry);
  meter.Apply(0, kRetry);
  EXPECT_EQ(meter.FilesDone(), 0u) << "never below zero";
  EXPECT_EQ(meter.Position(), 1u);
}

}  // namespace
