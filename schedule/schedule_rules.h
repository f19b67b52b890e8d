#pragma once
// The numbers a schedule is made of: spans, trigger fields, the network
// job's day bits and the week counter that thins out a weekly job. Pure.
#include <cstdint>
#include <optional>

namespace schedule {

// 0 every week, 1 every four weeks, 2 every twelve weeks. Any other value
// is treated as weekly: it cannot be chosen, and a weekly schedule is the
// one that never leaves a user without updates for long.
int NormalFrequency(int frequency);

// Days from one run to the next: 7, 28 or 84.
int SpanDays(int frequency);

// The work item's weeks interval: 1, 4 or 12.
int WeeksInterval(int frequency);

// The work item trigger's day of the week: Sunday 0x01 .. Saturday 0x40;
// 0 for a day outside 0..6.
uint16_t WorkItemDayBits(int day);

// The network job's day of the week: Monday 0x01 .. Saturday 0x20, Sunday
// 0x40; 0 for a day outside 0..6.
uint8_t NetworkJobDayBits(int day);

// The network job's time: milliseconds after midnight.
uint32_t JobTimeMs(int hour, int minute, int second);

// What the week counter of a weekly network job says at a scheduled start:
// go on with the run or not, and the counter to store (if any).
struct WeekCounterStep {
  bool goOn = true;
  std::optional<int> store;
};

// `counter` as read (-1 when absent), `frequency` as stored. Every fourth
// (frequency 1) or twelfth (frequency 2) weekly start goes on. A counter
// outside 1..4 or 1..12 (a damaged value) counts as the end of the period,
// so a bad value cannot stop the updates for good.
WeekCounterStep StepWeekCounter(int counter, int frequency);

}  // namespace schedule
