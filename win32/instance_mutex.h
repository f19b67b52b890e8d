#pragma once
// One running copy of a program per machine session: a named mutex that the
// first copy creates and holds for its whole life.
#include "win32/handles.h"

namespace win32 {

// Creates or opens the mutex `name` into `held`. False when another copy
// already runs: the mutex existed, or it belongs to a copy started by
// another account, which this one may not open (no handle, access denied)
// though that copy runs all the same.
bool ClaimInstanceMutex(const char* name, KernelHandle& held);

}  // namespace win32
