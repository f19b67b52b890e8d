#include "install/run_process.h"

#include <vector>

#include "install/program_path.h"
#include "win32/handles.h"
#include "win32/held_files.h"
#include "win32/worker_thread.h"

namespace install {

DWORD RunProcess(const std::string& commandLine, bool wait, const std::string& programPath,
                 DWORD* startError) {
  DWORD unused = 0;
  DWORD& why = startError ? *startError : unused;
  why = ERROR_SUCCESS;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwX = 1;
  startup.dwY = 1;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USEPOSITION;
  startup.wShowWindow = SW_SHOWNA;

  // CreateProcessA may write into the line, so it gets a copy of its own.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  // Only a program named by its full path starts: a name alone, or a path
  // the system completes from the current drive or folder, is whatever a
  // user put there, and we run elevated.
  if (!IsAbsoluteProgramPath(programPath)) {
    why = ERROR_BAD_PATHNAME;
    return kProcessNotStarted;
  }
  // A path the system cannot take must not fall back to the search by blanks.
  if (programPath.size() >= MAX_PATH) {
    why = ERROR_FILENAME_EXCED_RANGE;
    return kProcessNotStarted;
  }
  const char* application = programPath.c_str();

  PROCESS_INFORMATION started{};
  {
    // Nobody may replace the program between its choice and its start.
    win32::FileHandle held = win32::HoldForUse(programPath);
    if (!held) {
      why = ::GetLastError();
      if (why == ERROR_SUCCESS) why = ERROR_GEN_FAILURE;
      return kProcessNotStarted;
    }
    if (!::CreateProcessA(application, line.data(), nullptr, nullptr, FALSE,
                          DETACHED_PROCESS | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                          &started)) {
      why = ::GetLastError();
      // A failure without a code must still not pass for a program that ran.
      if (why == ERROR_SUCCESS) why = ERROR_GEN_FAILURE;
      return kProcessNotStarted;
    }
  }
  win32::KernelHandle process(started.hProcess);
  win32::KernelHandle thread(started.hThread);

  // An installer that sends to every window (a broadcast of changed
  // settings) waits until ours have answered: the wait keeps them answering.
  if (wait) win32::WaitPumpingMessages(process.get(), INFINITE);
  DWORD exitCode = kProcessNotStarted;
  if (!::GetExitCodeProcess(process.get(), &exitCode)) exitCode = kProcessNotStarted;
  return exitCode;
}

}  // namespace install
