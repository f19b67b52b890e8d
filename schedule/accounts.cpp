/*
 * Reads two accounts from the system: the user in the current process's token, and the user of the
 * session attached to the console. Each is returned as an Account holding the SID text and a
 * domain-qualified name. The process path reads TokenUser in two calls and turns its SID into text
 * and a name through the local helpers. The console path binds the session functions at run time,
 * asks the console session for its user and domain, and looks the joined name back up to get its
 * SID.
 */
#include "schedule/accounts.h"

#include <windows.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <vector>

#include "win32/handles.h"
#include "win32/system_library.h"

namespace schedule {

namespace {

std::string SidText(PSID sid) {
  char* text = nullptr;
  // A failed conversion gives empty text. The returned string is built from the system's buffer
  // before `owned` is destroyed, because locals are destroyed only after the return value is made.
  if (!::ConvertSidToStringSidA(sid, &text)) return {};
  win32::LocalMem owned(text);
  return text;
}

std::string AccountName(PSID sid) {
  char name[256] = {}, domain[256] = {};
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!::LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
  return domain[0] ? std::string(domain) + "\\" + name : std::string(name);
}

}  // namespace

std::optional<Account> ProcessAccount() {
  win32::KernelHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return std::nullopt;
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> buffer(size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
    return std::nullopt;
  // The SID points into `buffer`, so it is used only while `buffer` lives.
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  Account account{SidText(sid), AccountName(sid)};
  // An account without SID text counts as unreadable. A missing name alone is kept.
  if (account.sid.empty()) return std::nullopt;
  return account;
}

std::optional<Account> ConsoleAccount() {
  using ActiveConsole = DWORD(WINAPI*)();
  using QuerySession = BOOL(WINAPI*)(HANDLE, DWORD, WTS_INFO_CLASS, LPSTR*, DWORD*);
  using FreeMemory = void(WINAPI*)(PVOID);
  // All three functions are looked up at run time, and any one that is missing yields nothing.
  auto activeConsole = win32::GetEntryPoint<ActiveConsole>(::GetModuleHandleA("kernel32.dll"),
                                                           "WTSGetActiveConsoleSessionId");
  win32::Module library(win32::LoadSystemLibrary("wtsapi32.dll"));
  auto query = win32::GetEntryPoint<QuerySession>(library.get(), "WTSQuerySessionInformationA");
  auto free = win32::GetEntryPoint<FreeMemory>(library.get(), "WTSFreeMemory");
  if (!activeConsole || !query || !free) return std::nullopt;
  const DWORD session = activeConsole();
  if (session == 0xFFFFFFFF) return std::nullopt;  // no session attached
  // Each call gets its own LibraryBuffer built with WTSFreeMemory. A failed query or a null buffer
  // gives empty text.
  auto text = [&](WTS_INFO_CLASS what) -> std::string {
    win32::LibraryBuffer<FreeMemory> buffer(free);
    DWORD bytes = 0;
    if (!query(WTS_CURRENT_SERVER_HANDLE, session, what, buffer.put<LPSTR>(), &bytes) ||
        !buffer.get())
      return {};
    return buffer.as<char>();
  };
  const std::string user = text(WTSUserName);
  if (user.empty()) return std::nullopt;
  const std::string domain = text(WTSDomainName);
  // An empty domain leaves the bare user name. For example, user clerk in domain OFFICE gives
  // OFFICE\clerk.
  const std::string name = domain.empty() ? user : domain + "\\" + user;
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  DWORD sidSize = sizeof sid;
  char foundDomain[256] = {};
  DWORD domainSize = sizeof foundDomain;
  SID_NAME_USE use;
  if (!::LookupAccountNameA(nullptr, name.c_str(), sid, &sidSize, foundDomain, &domainSize, &use))
    return Account{"", name};
  return Account{SidText(sid), name};
}

}  // namespace schedule
