/*
 * Builds a restricted copy of this process's token in which the builtin Administrators group can
 * only deny. It starts the command line under that token and hands the process to WaitForProgram.
 */
#include "testing/limited_token.h"

#include <vector>

#include "testing/process.h"
#include "win32/handles.h"

namespace testing_support {

std::optional<DWORD> RunProgramWithoutAdministrators(const std::string& commandLine,
                                                     DWORD timeoutMs) {
  win32::KernelHandle own, limited;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, own.put())) return std::nullopt;
  // Two subauthorities, the builtin domain and the administrators alias, make the builtin
  // Administrators SID.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &administrators))
    return std::nullopt;
  // As the one SID to disable, Administrators stays in the token but matches only deny entries,
  // never grants.
  SID_AND_ATTRIBUTES denyOnly{administrators, 0};
  const BOOL made = ::CreateRestrictedToken(own.get(), 0, 1, &denyOnly, 0, nullptr, 0, nullptr,
                                            limited.put());
  ::FreeSid(administrators);
  // Every failing step returns nullopt; the KernelHandle members close whichever tokens were
  // opened.
  if (!made) return std::nullopt;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessAsUserA may write into the command line, so it gets a writable copy ending in a
  // zero.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!::CreateProcessAsUserA(limited.get(), nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &startup, &info))
    return std::nullopt;
  return WaitForProgram(info, timeoutMs);
}

}  // namespace testing_support
