// Sornet.dll: a test plug-in with the DownloadAndCall export that component
// packages may carry. It appends to its log (QV_SORNET_LOG, default
// %TEMP%\qvx-sornet.log) its six arguments, the four registry values the
// client wrote for it as it sees them during the call, and whether it is the
// host's current resource module (when the host tells, through its export
// "QvCurrentResourceModule"). When QV_SORNET_FETCH names a file on the
// server and a session is given, it fetches that file through the session
// into the work folder and logs the reply. Its result is QV_SORNET_RESULT
// (decimal, default 1).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "install/plugin_export.h"
#include "transfer/fetch_file.h"
#include "transfer/server_session.h"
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

// One extra file through the client's session; nothing may escape the call.
std::string FetchExtraFile(transfer::ServerSession* session, const std::string& workFolder) {
  std::string relative = Variable("QV_SORNET_FETCH");
  if (relative.empty() || !session) return {};
  std::string local = workFolder + relative;
  for (char& c : local)
    if (c == '/') c = '\\';
  try {
    transfer::FetchResult result;
    {
      win32::FileHandle file = transfer::OpenDownloadFile(local);
      if (!file) return "fetched=[" + relative + "] cannot write " + local;
      result = transfer::FetchFile(session->GetConnection(), relative, file.get(), nullptr);
    }
    return "fetched=[" + relative + "] status=" + std::to_string(result.statusCode) +
           " bytes=" + std::to_string(result.bytes);
  } catch (...) {
    return "fetched=[" + relative + "] failed";
  }
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall DownloadAndCall(
    std::string iniFile, std::string workFolder, std::string installFolder,
    std::string setupFolder, std::string language, transfer::ServerSession* session) {
  // The declaration the client calls through must match this one.
  [[maybe_unused]] install::DownloadAndCallFunction matches = &DownloadAndCall;

  std::string fetched = FetchExtraFile(session, workFolder);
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
    if (!fetched.empty()) std::fprintf(file, "%s\r\n", fetched.c_str());
    std::fclose(file);
  }
  std::string result = Variable("QV_SORNET_RESULT");
  return result.empty() ? 1 : static_cast<int>(std::strtol(result.c_str(), nullptr, 10));
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}
