#include "win32/security.h"

#include <aclapi.h>
#include <sddl.h>

#include "win32/windows_version.h"

namespace win32 {

std::string FolderSddl(FolderAccess access, bool withLabel) {
  // P: protected; OICI: files and folders below inherit the entry; FA: full
  // control; GRGX: read and execute.
  // The owner is named: where an administrator's new folders would belong
  // to that administrator's own account (XP, or the built-in Administrator),
  // a second administrator or the schedule's account would not find them
  // theirs, and the installation folder check trusts no single account.
  std::string sddl = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  if (access == FolderAccess::Installation) sddl += "(A;OICI;GRGX;;;BU)";
  // A process of medium integrity may neither write, read nor run what
  // lies below, whatever the list says; the installation stays readable.
  if (withLabel && access == FolderAccess::Private) sddl += "S:(ML;OICI;NWNRNX;;;HI)";
  return sddl;
}

std::string LogFileSddl(bool withLabel) {
  // FR: read (data, attributes, the list itself), nothing that writes.
  std::string sddl = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";
  // A protected label of its own: no write up from medium integrity, reads
  // allowed. Without "P" the folder's NWNRNX label would be inherited too.
  if (withLabel) sddl += "S:P(ML;;NW;;;HI)";
  return sddl;
}

SECURITY_INFORMATION PutBackInformation(bool withLabel) {
  SECURITY_INFORMATION information =
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  if (withLabel) information |= LABEL_SECURITY_INFORMATION;
  return information;
}

bool SystemHasIntegrityLabels() { return IsNtVersionAtLeast(6); }

FolderSecurity::FolderSecurity(FolderAccess access)
    : FolderSecurity(FolderSddl(access, SystemHasIntegrityLabels())) {}

FolderSecurity::FolderSecurity(const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
    return;
  descriptor_.reset(descriptor);
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor;
  attributes_.bInheritHandle = FALSE;
}

bool IsAdministrator() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &administrators))
    return false;
  BOOL member = FALSE;
  const BOOL checked = ::CheckTokenMembership(nullptr, administrators, &member);
  ::FreeSid(administrators);
  return checked && member;
}

}  // namespace win32
