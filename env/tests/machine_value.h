#pragma once
// The system identity values that tests set for a while (under the
// "cadrelle_registry" lock: the programs' own tests read them too).
#include <windows.h>

#include <optional>
#include <string>

#include "win32/handles.h"

constexpr const char* kWindowsKey = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";

// Sets or removes a machine-wide value for one test and puts it back after.
class MachineValue {
 public:
  MachineValue(const char* key, const char* name) : key_(key), name_(name) {
    win32::RegKey k;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_, 0, KEY_READ, k.put()) == ERROR_SUCCESS) {
      char buffer[256];
      DWORD size = sizeof buffer;
      if (::RegQueryValueExA(k.get(), name_, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                             &size) == ERROR_SUCCESS)
        saved_ = std::string(buffer);
    }
  }
  ~MachineValue() { Set(saved_); }
  void Set(const std::optional<std::string>& value) {
    win32::RegKey k;
    ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(),
                      nullptr);
    if (value)
      ::RegSetValueExA(k.get(), name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                       static_cast<DWORD>(value->size() + 1));
    else
      ::RegDeleteValueA(k.get(), name_);
  }

 private:
  const char* key_;
  const char* name_;
  std::optional<std::string> saved_;
};
