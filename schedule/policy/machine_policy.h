#pragma once
// What the machine policy says about the schedule, from the values found
// below the policy key. Pure: the registry is read by the caller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace schedule::policy {

struct MachinePolicy {
  // One task run as SYSTEM that starts the silent run, instead of the
  // interactive task of the user who set the schedule up.
  bool machineUpdates = false;
  // Each set value overrides the user's choice.
  std::optional<int> day, hour, minute, frequency;
  // A line for the event log per value that was there but not taken
  // ("UpdateHour = 24"): out of range, or not a number.
  std::vector<std::string> ignored;
};

// A value as found: nothing when absent; `number` false when it is there
// but not a REG_DWORD.
struct FoundValue {
  bool number = true;
  uint32_t value = 0;
};
using ValueLookup = std::function<std::optional<FoundValue>(const char* name)>;

MachinePolicy InterpretPolicy(const ValueLookup& lookup);

// The schedule's timing with the policy's values in place of the chosen
// ones. True when the policy changed any of them.
struct Timing {
  int frequency = 0, day = 0, hour = 0, minute = 0;
};
bool ApplyPolicy(const MachinePolicy& policy, Timing& timing);

}  // namespace schedule::policy
