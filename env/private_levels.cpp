#include "env/private_levels.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>

#include "env/level_judgement.h"
#include "env/path_text.h"
#include "win32/files.h"
#include "win32/security.h"

namespace env {
namespace {

constexpr DWORD kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kLevelFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The level itself, never what a link there points to; not shared for
// deletion, so it cannot be renamed or replaced while held.
win32::FileHandle OpenLevel(const std::string& level, DWORD access, DWORD share) {
  return win32::FileHandle(::CreateFileA(level.c_str(), access | SYNCHRONIZE, share, nullptr,
                                         OPEN_EXISTING, kLevelFlags, nullptr));
}

std::string OwnerOf(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  win32::LocalMem held(descriptor);
  char* text = nullptr;
  if (!owner || !::ConvertSidToStringSidA(owner, &text)) return {};
  win32::LocalMem heldText(text);
  return text;
}

// Whether the path names a link: looked at by name as well as through the
// handle. A system that opens what a link points to even when asked for
// the link itself (Wine) shows the link only by name.
bool NamedLink(const std::string& level) {
  const DWORD attributes = ::GetFileAttributesA(StripTrailing(level, '\\').c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

LevelFacts FactsOf(const std::string& level, HANDLE handle) {
  LevelFacts facts;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return facts;
  facts.folder = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  facts.link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || NamedLink(level);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return facts;
  win32::LocalMem held(descriptor);
  char* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          &text, nullptr))
    return facts;
  win32::LocalMem heldText(text);
  auto parsed = ParseDescriptorText(text);
  if (!parsed) return facts;
  parsed->folder = facts.folder;
  parsed->link = facts.link;
  // The system writes well-known owners by alias and others as SID text;
  // a SID the text could not give is read directly.
  if (parsed->owner.empty()) parsed->owner = OwnerOf(handle);
  return *parsed;
}

// An administrator's privilege switched on for as long as this lives, and
// back off after: restoring files (and so setting any owner and list,
// whatever the list in place grants) is what a put-back needs.
class EnabledPrivilege {
 public:
  explicit EnabledPrivilege(const char* name) {
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                            token_.put()))
      return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return;
    DWORD size = sizeof before_;
    enabled_ = ::AdjustTokenPrivileges(token_.get(), FALSE, &privileges, sizeof before_, &before_,
                                       &size) &&
               ::GetLastError() == ERROR_SUCCESS;
  }
  ~EnabledPrivilege() {
    if (enabled_) ::AdjustTokenPrivileges(token_.get(), FALSE, &before_, 0, nullptr, nullptr);
  }
  EnabledPrivilege(const EnabledPrivilege&) = delete;
  EnabledPrivilege& operator=(const EnabledPrivilege&) = delete;

 private:
  win32::KernelHandle token_;
  TOKEN_PRIVILEGES before_{};
  bool enabled_ = false;
};

// Owner, protected list and label of `security`, set on the level through a
// handle on the level itself.
bool PutBack(const std::string& level, win32::FolderSecurity& security) {
  EnabledPrivilege restore(SE_RESTORE_NAME);
  win32::FileHandle handle = OpenLevel(level, READ_CONTROL | WRITE_DAC | WRITE_OWNER, kHoldShare);
  if (!handle) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr, sacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(security.Descriptor(), &owner, &defaulted) ||
      !::GetSecurityDescriptorDacl(security.Descriptor(), &present, &dacl, &defaulted))
    return false;
  const bool labels = win32::SystemHasIntegrityLabels();
  if (labels && !::GetSecurityDescriptorSacl(security.Descriptor(), &present, &sacl, &defaulted))
    return false;
  return ::SetSecurityInfo(handle.get(), SE_FILE_OBJECT, win32::PutBackInformation(labels), owner,
                           nullptr, dacl, labels ? sacl : nullptr) == ERROR_SUCCESS;
}

// A name beside the level that nothing uses yet: "<level>.aside-<time>".
std::string AsideName(const std::string& level) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".aside-%08lx%08lx",
                static_cast<unsigned long>(now.dwHighDateTime),
                static_cast<unsigned long>(now.dwLowDateTime));
  return level + suffix;
}

// Moves what another account made out of the client's way. Only what the
// handle shows to be the thing at the path: a system that opens a link's
// target in its place (Wine) would move the target instead, so a link seen
// only by name is left where it is and the level is refused.
bool MoveAside(const std::string& level, std::string& aside) {
  {
    win32::FileHandle handle =
        OpenLevel(level, FILE_READ_ATTRIBUTES, kHoldShare | FILE_SHARE_DELETE);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!handle || !::GetFileInformationByHandle(handle.get(), &information)) return false;
    const bool handleLink = information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (handleLink != NamedLink(level)) return false;
  }
  aside = AsideName(level);
  return ::MoveFileExA(level.c_str(), aside.c_str(), 0) != FALSE;
}

// Holds a level this start made or took; it must be a folder and no link.
bool Hold(PrivateLevel& result) {
  result.held = OpenLevel(result.path, FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                          kHoldShare);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!result.held || !::GetFileInformationByHandle(result.held.get(), &information) ||
      !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || NamedLink(result.path)) {
    result.held.reset();
    return false;
  }
  result.ok = true;
  return true;
}

win32::FolderResult Create(const std::string& level, win32::FolderSecurity& security) {
  return win32::CreateFolder(level, {.levels = win32::FolderCreation::Levels::LastOnly,
                                     .keepFolderLimit = true,
                                     .security = security.Attributes(),
                                     .lastMustBeNew = true});
}

}  // namespace

std::set<std::string> TrustedOwners() {
  std::set<std::string> owners = ElevatedOwners();
  char windows[MAX_PATH] = "";
  const UINT length = ::GetWindowsDirectoryA(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return owners;
  win32::FileHandle folder(::CreateFileA(windows, READ_CONTROL,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
  if (!folder) return owners;
  const std::string owner = OwnerOf(folder.get());
  if (!owner.empty()) owners.insert(owner);
  return owners;
}

PrivateLevel MakePrivateLevel(const std::string& level,
                              const std::set<std::string>& trustedOwners) {
  win32::FolderSecurity security(win32::FolderAccess::Private);
  return MakePrivateLevel(level, trustedOwners, security);
}

PrivateLevel MakePrivateLevel(const std::string& level, const std::set<std::string>& trustedOwners,
                              win32::FolderSecurity& security) {
  PrivateLevel result;
  result.path = StripTrailing(level, '\\');
  // Without the private list the folder would get its parent's, which lets
  // every user in: no folder at all is better.
  if (!security.Built()) {
    result.notes.push_back({result.path, "the private access list could not be built"});
    return result;
  }
  // Asked for first: the system's answer says whether this start made it.
  win32::FolderResult made = Create(result.path, security);
  if (made.ok) {
    Hold(result);
    return result;
  }
  if (made.error != ERROR_ALREADY_EXISTS) return result;

  LevelFacts facts;
  // Open, not shared for deletion, from the look until the level is held:
  // what was judged is what is put back and taken, not something another
  // program put in its place meanwhile.
  win32::FileHandle look = OpenLevel(result.path, READ_CONTROL | FILE_READ_ATTRIBUTES, kHoldShare);
  if (look) facts = FactsOf(result.path, look.get());
  else facts.link = NamedLink(result.path);
  switch (JudgeExistingLevel(facts, trustedOwners)) {
    case LevelVerdict::Own:
      Hold(result);
      return result;
    case LevelVerdict::PutBack:
      if (PutBack(result.path, security)) Hold(result);
      return result;
    case LevelVerdict::Foreign:
      break;
  }
  look.reset();
  // Made by someone else: renamed aside, so that no user can keep the
  // client from its folder, and made afresh by this start.
  std::string aside;
  const std::string owner = facts.owner.empty() ? std::string("unknown") : facts.owner;
  const std::string what = facts.link ? std::string("a link") : "a folder of owner " + owner;
  if (!MoveAside(result.path, aside)) {
    result.notes.push_back({result.path, what + " that could not be moved aside: not used"});
    return result;
  }
  result.notes.push_back({result.path, what + ", not made by this program: moved to " + aside});
  if (Create(result.path, security).ok) Hold(result);
  return result;
}

}  // namespace env
