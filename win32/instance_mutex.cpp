#include "win32/instance_mutex.h"

#include "win32/windows_version.h"

namespace win32 {

std::string InstanceMutexName(const char* name) {
  // Windows 2000 and later know the kernel object namespaces; on Windows
  // 95/98 and NT 4.0 a "\\" in the name is refused.
  return IsNtVersionAtLeast(5) ? std::string("Global\\") + name : std::string(name);
}

bool ClaimInstanceMutex(const char* name, KernelHandle& held) {
  // The error is read before anything else can change it.
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, InstanceMutexName(name).c_str());
  const DWORD error = ::GetLastError();
  held.reset(mutex);
  return !(error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED));
}

}  // namespace win32
