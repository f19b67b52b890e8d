/*
 * Turns raw policy values into a MachinePolicy and lays it over the user's timing: InterpretPolicy
 * asks the lookup once per entry of kPolicyValues and takes only in-range numbers, and ApplyPolicy
 * copies each set value into a Timing.
 */
#include "schedule/policy/machine_policy.h"

#include "schedule/policy/policy_names.h"

namespace schedule::policy {

MachinePolicy InterpretPolicy(const ValueLookup& lookup) {
  MachinePolicy policy;
  for (const PolicyValue& known : kPolicyValues) {
    std::optional<FoundValue> found = lookup(known.name);
    if (!found) continue;
    // A value that is present but not a number, or outside its range, is listed and not taken:
    // UpdateHour 24 gives "UpdateHour = 24".
    if (!found->number || found->value < known.low || found->value > known.high) {
      policy.ignored.push_back(std::string(known.name) + " = " +
                               (found->number ? std::to_string(found->value) : "(not a number)"));
      continue;
    }
    const int value = static_cast<int>(found->value);
    const std::string name = known.name;
    if (name == kMachineUpdates) policy.machineUpdates = value == 1;
    if (name == kUpdateDay) policy.day = value;
    if (name == kUpdateHour) policy.hour = value;
    if (name == kUpdateMinute) policy.minute = value;
    if (name == kUpdateFrequency) policy.frequency = value;
  }
  return policy;
}

bool ApplyPolicy(const MachinePolicy& policy, Timing& timing) {
  bool changed = false;
  // A value equal to the chosen one is no change: a policy hour of 9 over a chosen hour of 9
  // leaves changed false.
  auto take = [&changed](const std::optional<int>& set, int& chosen) {
    if (!set || *set == chosen) return;
    chosen = *set;
    changed = true;
  };
  take(policy.frequency, timing.frequency);
  take(policy.day, timing.day);
  take(policy.hour, timing.hour);
  take(policy.minute, timing.minute);
  return changed;
}

}  // namespace schedule::policy
