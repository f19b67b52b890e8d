/*
 * Runs the file_holder program as a separate process, waits on a named event until it holds the
 * file, and kills it when the FileHolder ends; OpenForWritingElsewhere runs that program once in
 * its write mode.
 */
#include "testing/file_holder.h"

#include <cstdlib>
#include <vector>

#include "testing/process.h"
#include "testing/scratch.h"

namespace testing_support {

namespace {

// With QV_BUILD set, the build folder is turned into a Wine path; otherwise the program is found
// by its relative name.
std::string HolderProgram() {
  const char* build = std::getenv("QV_BUILD");
  const std::string name = "testing\\file_holder.exe";
  return build ? WinePath(build) + "\\" + name : name;
}

}  // namespace

FileHolder::FileHolder(const std::string& path, DWORD ms) {
  // Process id plus tick count keeps this event's name apart from other holders and from parallel
  // test processes.
  const std::string eventName =
      "qv-file-holder-" + std::to_string(::GetCurrentProcessId()) + "-" +
      std::to_string(::GetTickCount());
  win32::KernelHandle ready(::CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
  std::string line = "\"" + HolderProgram() + "\" hold \"" + path + "\" " + std::to_string(ms) +
                     " " + eventName;
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!ready || !::CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info))
    return;
  process_.reset(info.hProcess);
  ::CloseHandle(info.hThread);
  HANDLE both[] = {ready.get(), process_.get()};
  // Holding only when the event is signalled first; if the holder exits first (the file would not
  // open), or 30 seconds pass, holding_ stays false.
  holding_ = ::WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
}

FileHolder::~FileHolder() {
  if (!process_) return;
  // A holder still running (ms 0, or not yet elapsed) is killed, so no test leaves the file
  // locked.
  if (::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), 5000);
  }
}

DWORD FileHolder::Finish() {
  if (!process_) return ERROR_INVALID_HANDLE;
  ::WaitForSingleObject(process_.get(), 30000);
  // STILL_ACTIVE remains the answer when the holder has not ended within 30 seconds.
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(process_.get(), &code);
  return code;
}

DWORD OpenForWritingElsewhere(const std::string& path) {
  auto code = RunProgram("\"" + HolderProgram() + "\" write \"" + path + "\"");
  return code ? *code : ERROR_INVALID_FUNCTION;
}

}  // namespace testing_support
