/*
 * Checks through GetVersionExA for an NT-platform system of at least the given major version; 95,
 * 98 and ME fail.
 */
#include "win32/windows_version.h"

#include <windows.h>

namespace win32 {

bool IsNtVersionAtLeast(unsigned major) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return ::GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         version.dwMajorVersion >= major;
}

}  // namespace win32
