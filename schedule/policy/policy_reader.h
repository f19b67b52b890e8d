#pragma once
// The machine policy as Group Policy wrote it below HKEY_LOCAL_MACHINE.
#include <windows.h>

#include "schedule/policy/machine_policy.h"

namespace schedule::policy {

// Reads every value at each call (an administrator may set the policy at
// any time). A key that is not there gives the empty policy.
MachinePolicy ReadMachinePolicy();

// The access a 32-bit program opens the policy key with: on 64-bit Windows
// the 64-bit view, where Group Policy (a 64-bit service) writes, and not
// the view below Wow6432Node that the program would otherwise see;
// elsewhere only the read right (Windows 2000 does not know the flag).
REGSAM PolicyKeyAccess();
// The same for a process that does (true) or does not run under WOW64.
REGSAM PolicyKeyAccessFor(bool underWow64);

}  // namespace schedule::policy
