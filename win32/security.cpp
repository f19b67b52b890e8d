#include "win32/security.h"

#include <aclapi.h>
#include <sddl.h>

#include <mutex>

#include "win32/windows_version.h"

namespace win32 {

std::string FolderSddl(FolderAccess access, bool withLabel) {
  // P: protected; OICI: files and folders below inherit the entry; FA: full
  // control; GRGX: read and execute.
  std::string sddl = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  if (access == FolderAccess::Installation) sddl += "(A;OICI;GRGX;;;BU)";
  // A process of medium integrity may neither write, read nor run what
  // lies below, whatever the list says; the installation stays readable.
  if (withLabel && access == FolderAccess::Private) sddl += "S:(ML;OICI;NWNRNX;;;HI)";
  return sddl;
}

bool SystemHasIntegrityLabels() { return IsNtVersionAtLeast(6); }

FolderSecurity::FolderSecurity(FolderAccess access) {
  const std::string sddl = FolderSddl(access, SystemHasIntegrityLabels());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
    return;
  descriptor_.reset(descriptor);
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor;
  attributes_.bInheritHandle = FALSE;
}

namespace {

std::mutex ownerLookupLock;
OwnerLookup ownerLookup;

std::string SystemOwnerSid(const std::string& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  LocalMem held(descriptor);
  char* text = nullptr;
  if (!owner || !::ConvertSidToStringSidA(owner, &text)) return {};
  LocalMem heldText(text);
  return text;
}

}  // namespace

std::string FolderOwnerSid(const std::string& path) {
  {
    std::lock_guard<std::mutex> hold(ownerLookupLock);
    if (ownerLookup) return ownerLookup(path);
  }
  return SystemOwnerSid(path);
}

void SetOwnerLookupForTests(OwnerLookup lookup) {
  std::lock_guard<std::mutex> hold(ownerLookupLock);
  ownerLookup = std::move(lookup);
}

}  // namespace win32
