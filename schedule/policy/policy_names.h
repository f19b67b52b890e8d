#pragma once
// The machine policy of scheduled updates: the key an administrator's Group
// Policy writes and the values in it, as the client reads them and as the
// administrative template (QvxDrevon.admx) names them. Pure.
#include <cstdint>

namespace schedule::policy {

// Below HKEY_LOCAL_MACHINE.
inline constexpr const char* kPolicyKey = "Software\\Policies\\QvxDrevon";

// All REG_DWORD.
inline constexpr const char* kMachineUpdates = "MachineUpdates";    // 1: one task, run as SYSTEM
inline constexpr const char* kUpdateDay = "UpdateDay";              // 0 Sunday .. 6 Saturday
inline constexpr const char* kUpdateHour = "UpdateHour";            // 0..23
inline constexpr const char* kUpdateMinute = "UpdateMinute";        // 0..59
inline constexpr const char* kUpdateFrequency = "UpdateFrequency";  // 0, 1 or 2 (as Frequency)

struct PolicyValue {
  const char* name;
  uint32_t low, high;  // the values taken; any other is ignored
};

inline constexpr PolicyValue kPolicyValues[] = {
    {kMachineUpdates, 0, 1}, {kUpdateDay, 0, 6},       {kUpdateHour, 0, 23},
    {kUpdateMinute, 0, 59},  {kUpdateFrequency, 0, 2},
};

}  // namespace schedule::policy
