#pragma once
// One running client per machine, by a lock that only administrators can
// take: a file in the client's private folder, held open without sharing for
// the whole start. A named mutex can be made by any program of any user
// first, and would then keep every update away; this file lies where only
// the elevated side may create or open anything.
#include <windows.h>

#include <string>

#include "win32/handles.h"

namespace env {

constexpr const char* kInstanceLockName = "Cadrelle.lck";

enum class InstanceLock {
  Held,   // this start holds it
  Taken,  // another start holds it
  Failed, // it could not be opened for another reason (`error` says which)
};

// Opens `folder` (ending in "\") + kInstanceLockName into `held`: made if
// missing, never emptied or removed.
InstanceLock TakeInstanceLock(const std::string& folder, win32::FileHandle& held, DWORD& error);

}  // namespace env
