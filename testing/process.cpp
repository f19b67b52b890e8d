/*
 * Starts programs of this build and waits for them with a time limit, copies files into place, and
 * makes a named mutex that this account cannot open. RunProgram hands the handles from
 * CreateProcessA to WaitForProgram, which takes them over and closes them.
 */
#include "testing/process.h"

#include <vector>

#include "win32/handles.h"

namespace testing_support {

std::optional<DWORD> RunProgram(const std::string& commandLine, DWORD timeoutMs) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessA takes the command line as a writable buffer, so a zero-terminated copy is
  // passed rather than the string's own storage.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
    return std::nullopt;
  return WaitForProgram(info, timeoutMs);
}

std::optional<DWORD> WaitForProgram(const PROCESS_INFORMATION& started, DWORD timeoutMs) {
  win32::KernelHandle process(started.hProcess), thread(started.hThread);
  // On a timeout or a failed wait, the process is ended with exit code 1. The call then waits up
  // to 5 seconds so the process is gone before its handles close.
  if (::WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), 5000);
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  return code;
}

bool CopyInto(const std::string& source, const std::string& target) {
  auto cut = target.find_last_of('\\');
  if (cut != std::string::npos) ::CreateDirectoryA(target.substr(0, cut).c_str(), nullptr);
  return ::CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

win32::KernelHandle MutexOfAnotherAccount(const char* name) {
  SECURITY_DESCRIPTOR descriptor;
  // An empty access list grants nothing to anyone. A null one would instead grant everyone full
  // access.
  ACL nobody;
  if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::InitializeAcl(&nobody, sizeof nobody, ACL_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor, TRUE, &nobody, FALSE))
    return {};
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  return win32::KernelHandle(::CreateMutexA(&attributes, FALSE, name));
}

}  // namespace testing_support
