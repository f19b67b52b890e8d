/*
 * Pure arithmetic that turns a stored schedule into spans, trigger fields, day bits and week
 * counter steps.
 */
#include "schedule/schedule_rules.h"

namespace schedule {

int NormalFrequency(int frequency) { return frequency >= 0 && frequency <= 2 ? frequency : 0; }

int SpanDays(int frequency) { return 7 * WeeksInterval(frequency); }

int WeeksInterval(int frequency) {
  static constexpr int kWeeks[] = {1, 4, 12};
  return kWeeks[NormalFrequency(frequency)];
}

uint16_t WorkItemDayBits(int day) {
  return day >= 0 && day <= 6 ? static_cast<uint16_t>(1u << day) : 0;
}

uint8_t NetworkJobDayBits(int day) {
  if (day < 0 || day > 6) return 0;
  // Sunday moves to the top bit and the other days shift down by one: Wednesday (3) gives 0x04.
  return day == 0 ? 0x40 : static_cast<uint8_t>(1u << (day - 1));
}

uint32_t JobTimeMs(int hour, int minute, int second) {
  // 2:30:00 gives (7200 + 1800) * 1000 = 9,000,000.
  return (static_cast<uint32_t>(hour) * 3600u + static_cast<uint32_t>(minute) * 60u +
          static_cast<uint32_t>(second)) * 1000u;
}

WeekCounterStep StepWeekCounter(int counter, int frequency) {
  if (counter == -1) return {};
  int period = frequency == 1 ? 4 : frequency == 2 ? 12 : 0;
  if (period == 0) return {};
  // With frequency 1, counter 3 stores 4 and skips the run; counter 4, or any other value outside
  // 1..3 except -1, goes on and restarts at 1.
  if (counter >= 1 && counter < period) return {false, counter + 1};
  return {true, 1};
}

}  // namespace schedule
