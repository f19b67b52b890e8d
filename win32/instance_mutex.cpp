#include "win32/instance_mutex.h"

namespace win32 {

bool ClaimInstanceMutex(const char* name, KernelHandle& held) {
  // The error is read before anything else can change it.
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
  const DWORD error = ::GetLastError();
  held.reset(mutex);
  return !(error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED));
}

}  // namespace win32
