#include "env/instance_lock.h"

namespace env {

InstanceLock TakeInstanceLock(const std::string& folder, win32::FileHandle& held, DWORD& error) {
  const std::string path = folder + kInstanceLockName;
  // No sharing at all: a second open, for whatever access, fails while
  // this handle lives.
  held.reset(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  error = held ? ERROR_SUCCESS : ::GetLastError();
  if (held) return InstanceLock::Held;
  return error == ERROR_SHARING_VIOLATION ? InstanceLock::Taken : InstanceLock::Failed;
}

}  // namespace env
