/*
 * Reads the policy key below HKEY_LOCAL_MACHINE and hands InterpretPolicy a lookup over the open
 * key. Under WOW64 the 64-bit view is opened, and a key that cannot be opened gives the empty
 * policy.
 */
#include "schedule/policy/policy_reader.h"

#include "schedule/policy/policy_names.h"
#include "win32/handles.h"

namespace schedule::policy {

namespace {

// IsWow64Process is looked up: XP before SP2 lacks it.
bool RunsUnderWow64() {
  using IsWow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = win32::GetEntryPoint<IsWow64>(::GetModuleHandleA("kernel32.dll"), "IsWow64Process");
  BOOL wow64 = FALSE;
  // False when the function is missing or the call fails, so the plain read right is used then.
  return isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

REGSAM PolicyKeyAccessFor(bool underWow64) {
  return KEY_QUERY_VALUE | (underWow64 ? KEY_WOW64_64KEY : 0);
}

REGSAM PolicyKeyAccess() { return PolicyKeyAccessFor(RunsUnderWow64()); }

MachinePolicy ReadMachinePolicy() {
  win32::RegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPolicyKey, 0, PolicyKeyAccess(), key.put()) !=
      ERROR_SUCCESS)
    return {};
  return InterpretPolicy([&key](const char* name) -> std::optional<FoundValue> {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG result = ::RegQueryValueExA(key.get(), name, nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
    // A failed read, a wrong type, or a size other than four bytes all count as present but not a
    // number.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
      return FoundValue{false, 0};
    return FoundValue{true, value};
  });
}

}  // namespace schedule::policy
