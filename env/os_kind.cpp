/*
 * Tells Windows 95/98, NT 4.0 and later NT apart by registry values of this machine or a named
 * one.
 */
#include "env/os_kind.h"

#include <windows.h>

#include "env/settings_store.h"

namespace env {
namespace {
std::string ReadMachineText(const std::string& machine, const char* subKey, const char* name) {
  // An empty machine name reads the local registry; any other name goes through the remote read.
  return machine.empty() ? ReadTextValue(subKey, name, HKEY_LOCAL_MACHINE)
                         : ReadRemoteTextValue(machine, subKey, name, HKEY_LOCAL_MACHINE);
}
}  // namespace

OsKind DetectOsKind(const std::string& machine) {
  // Any non-empty VersionNumber means the 9x family.
  if (!ReadMachineText(machine, "Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber")
           .empty())
    return Win95;
  std::string version =
      ReadMachineText(machine, "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion");
  // Only an exact "4.0", ignoring case, gives WinNT; any other text gives NtAfter4.
  return ::lstrcmpiA(version.c_str(), "4.0") == 0 ? WinNT : NtAfter4;
}

}  // namespace env
