// The schedule as a weekly job of the network schedule service (Windows NT
// 4.0). The service's library may be missing: it is loaded by name for each
// operation and freed right after.
#include <windows.h>
#include <lmcons.h>
#include <lmat.h>
#include <lmapibuf.h>
#include <lmerr.h>

#include "env/settings_store.h"
#include "schedule/command_text.h"
#include "schedule/schedule.h"
#include "schedule/schedule_rules.h"
#include "win32/system_library.h"

namespace schedule {

namespace {

using JobAddFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, LPBYTE, LPDWORD);
using JobEnumFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, LPBYTE*, DWORD, LPDWORD, LPDWORD,
                                                LPDWORD);
using JobDelFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, DWORD, DWORD);
using BufferFreeFunction = NET_API_STATUS(WINAPI*)(LPVOID);

constexpr NET_API_STATUS kNoSuchJob = 3806;     // NERR_JobNotFound
constexpr NET_API_STATUS kServiceStopped = 2184;  // NERR_ServiceNotInstalled
constexpr size_t kCommandLimit = 255;

std::string Narrow(const wchar_t* text) {
  if (!text) return {};
  char narrow[kCommandLimit + 1] = {};
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, static_cast<int>(kCommandLimit), nullptr,
                        nullptr);
  return narrow;
}

}  // namespace

bool Schedule::CreateNetworkJob() {
  std::optional<std::string> line = ScheduledCommandLine(installFolder_, language_);
  wchar_t command[kCommandLimit + 1] = {};
  if (!line || line->size() > kCommandLimit ||
      ::MultiByteToWideChar(CP_ACP, 0, line->c_str(), -1, command,
                            static_cast<int>(kCommandLimit + 1)) == 0) {
    // A cut command would start another program.
    Fail(" NetScheduleJobAdd", ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  AT_INFO job{};
  job.JobTime = JobTimeMs(hour_, minute_, second_);
  job.DaysOfMonth = 0;
  job.DaysOfWeek = NetworkJobDayBits(day_);
  job.Flags = JOB_RUN_PERIODICALLY;
  job.Command = command;
  if (job.DaysOfWeek == 0) {
    // A job without a day never runs.
    Fail(" NetScheduleJobAdd", ERROR_INVALID_PARAMETER);
    return false;
  }

  win32::Module library(win32::LoadSystemLibrary(networkLibrary_));
  if (!library) {
    Fail("LoadLibrary netapi32.dll", ::GetLastError());
    return false;
  }
  auto add = win32::GetEntryPoint<JobAddFunction>(library.get(), "NetScheduleJobAdd");
  if (!add) {
    Fail("LoadLibrary netapi32.dll", ERROR_PROC_NOT_FOUND);
    return false;
  }
  DWORD jobId = 0;
  NET_API_STATUS status = add(nullptr, reinterpret_cast<LPBYTE>(&job), &jobId);
  if (status != 0) {
    Fail(" NetScheduleJobAdd", status);
    return false;
  }
  env::WriteNumberValue(env::kSettingsKey, "JobID", jobId, HKEY_LOCAL_MACHINE);
  return true;
}

bool Schedule::RemoveNetworkJob() {
  win32::Module library(win32::LoadSystemLibrary(networkLibrary_));
  if (!library) {
    Fail("LoadLibrary netapi32.dll", ::GetLastError());
    return false;
  }
  auto enumerate = win32::GetEntryPoint<JobEnumFunction>(library.get(), "NetScheduleJobEnum");
  auto remove = win32::GetEntryPoint<JobDelFunction>(library.get(), "NetScheduleJobDel");
  auto freeBuffer = win32::GetEntryPoint<BufferFreeFunction>(library.get(), "NetApiBufferFree");
  if (!enumerate || !remove || !freeBuffer) {
    Fail("LoadLibrary netapi32.dll", ERROR_PROC_NOT_FOUND);
    return false;
  }

  // The job this client made: its command as written now, or as versions
  // without quotes wrote it.
  std::string installDir = env::ReadSetting("InstallDir");
  std::optional<std::string> current = ScheduledCommandLine(installDir, language_);
  std::optional<std::string> unquoted = UnquotedCommandLine(installDir, language_);
  std::optional<DWORD> match;
  {
    win32::LibraryBuffer<BufferFreeFunction> buffer(freeBuffer);
    // A resume handle starting at 0 asks for the list from its start; Wine's
    // service stub raises an exception for a null one.
    DWORD read = 0, total = 0, resume = 0;
    NET_API_STATUS status = enumerate(nullptr, buffer.put<LPBYTE>(), MAX_PREFERRED_LENGTH,
                                      &read, &total, &resume);
    if ((status == 0 || status == ERROR_MORE_DATA) && buffer.get()) {
      const AT_ENUM* jobs = buffer.as<AT_ENUM>();
      for (DWORD i = 0; i < read; ++i) {
        std::string command = Narrow(jobs[i].Command);
        if ((current && command == *current) || (unquoted && command == *unquoted))
          match = jobs[i].JobId;
      }
    }
  }
  // Nothing of ours is scheduled: nothing to delete.
  if (!match) return false;

  NET_API_STATUS status = remove(nullptr, *match, *match);
  if (status == 0) return true;
  if (status != kNoSuchJob && status != kServiceStopped) Fail(" NetScheduleJobDel", status);
  return false;
}

}  // namespace schedule
