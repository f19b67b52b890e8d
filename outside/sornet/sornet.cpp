// Sornet.dll: a test plug-in with the DownloadAndCall export that component
// packages may carry. It appends to its log (QV_SORNET_LOG, default
// %TEMP%\qvx-sornet.log) its six arguments, the four registry values the
// client wrote for it as it sees them during the call, and whether it is the
// host's current resource module (when the host tells, through its export
// "QvCurrentResourceModule"). Its result is QV_SORNET_RESULT (decimal,
// default 1).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "install/plugin_export.h"
#include "win32/handles.h"

namespace {

HMODULE self = nullptr;

std::string Variable(const char* name) {
  char value[MAX_PATH * 2] = {};
  DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string RegistryValue(const char* name) {
  win32::RegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\quorvex\\drevon", 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS)
    return "<absent>";
  char data[1024] = {};
  DWORD size = sizeof data - 1;
  if (::RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) !=
      ERROR_SUCCESS)
    return "<absent>";
  return data;
}

std::string ResourceModuleState() {
  using Query = HMODULE (*)();
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(nullptr), "QvCurrentResourceModule")));
  if (!query) return "unknown";
  return query() == self ? "plugin" : "other";
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall DownloadAndCall(
    std::string iniFile, std::string workFolder, std::string installFolder,
    std::string setupFolder, std::string language, transfer::ServerSession* session) {
  // The declaration the client calls through must match this one.
  [[maybe_unused]] install::DownloadAndCallFunction matches = &DownloadAndCall;

  std::string log = Variable("QV_SORNET_LOG");
  if (log.empty()) log = Variable("TEMP") + "\\qvx-sornet.log";
  if (FILE* file = std::fopen(log.c_str(), "ab")) {
    std::fprintf(file, "iniFile=[%s]\r\nworkFolder=[%s]\r\ninstallFolder=[%s]\r\n", iniFile.c_str(),
                 workFolder.c_str(), installFolder.c_str());
    std::fprintf(file, "setupFolder=[%s]\r\nlanguage=[%s]\r\nsession=%s\r\n", setupFolder.c_str(),
                 language.c_str(), session ? "set" : "null");
    for (const char* name : {"CopyLogFile", "TempIniFile", "OilChange", "ScheduleUpdate"})
      std::fprintf(file, "%s=[%s]\r\n", name, RegistryValue(name).c_str());
    std::fprintf(file, "resources=%s\r\n", ResourceModuleState().c_str());
    std::fclose(file);
  }
  std::string result = Variable("QV_SORNET_RESULT");
  return result.empty() ? 1 : static_cast<int>(std::strtol(result.c_str(), nullptr, 10));
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}
