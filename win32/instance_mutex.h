#pragma once
// One running copy of a program per machine: a named mutex that the first
// copy creates and holds for its whole life. Where the system has sessions
// (Windows 2000 and later: fast user switching, Remote Desktop), the mutex
// lives in the global namespace, so that two sessions cannot update one
// installation at once.
#include <string>

#include "win32/handles.h"

namespace win32 {

// "Global\" + name where the system has a global namespace, else the name.
std::string InstanceMutexName(const char* name);

// Creates or opens the mutex InstanceMutexName(name) into `held`. False when another copy
// already runs: the mutex existed, or it belongs to a copy started by
// another account, which this one may not open (no handle, access denied)
// though that copy runs all the same.
bool ClaimInstanceMutex(const char* name, KernelHandle& held);

}  // namespace win32
