// Makes sure the system's scheduler runs before a schedule is written.
#include "schedule/schedule.h"

namespace schedule {

namespace {
constexpr DWORD kAgentStartFlags = CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP;  // 0x210

// The caller takes 0 for success: a failure must never read as one.
DWORD LastError() {
  DWORD error = ::GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}
}

DWORD Schedule::StartScheduler() {
  return osKind_ == env::Win95 ? StartAgent() : StartService();
}

DWORD Schedule::StartService() {
  win32::ServiceHandle service;
  {
    win32::ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return LastError();
    service.reset(::OpenServiceA(manager.get(), "Schedule", SERVICE_QUERY_STATUS | SERVICE_START));
    if (!service) return LastError();
  }
  SERVICE_STATUS status{};
  if (!::QueryServiceStatus(service.get(), &status)) return LastError();
  if (status.dwCurrentState == SERVICE_RUNNING) return 0;
  if (!::StartServiceA(service.get(), 0, nullptr)) return LastError();
  // The service takes a moment before it accepts work.
  ::Sleep(serviceStartPauseMs_);
  return 0;
}

DWORD Schedule::StartAgent() {
  if (::FindWindowA("SAGEWINDOWCLASS", "SYSTEM AGENT COM WINDOW")) return 0;
  char agent[MAX_PATH] = {};
  DWORD length = ::SearchPathA(nullptr, "mstask.exe", nullptr, MAX_PATH, agent, nullptr);
  if (length == 0) return LastError();
  if (length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(agent, nullptr, nullptr, nullptr, FALSE, kAgentStartFlags, nullptr,
                        nullptr, &startup, &process))
    return LastError();
  win32::KernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
  return 0;
}

}  // namespace schedule
