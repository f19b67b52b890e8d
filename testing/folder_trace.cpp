#include "testing/folder_trace.h"

#include <windows.h>
#include <sddl.h>

#include "win32/files.h"
#include "win32/security.h"

namespace testing_support {
namespace {

std::string DaclText(const SECURITY_ATTRIBUTES* security) {
  if (!security || !security->lpSecurityDescriptor) return {};
  char* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          security->lpSecurityDescriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
          nullptr))
    return "?";
  std::string result = text;
  ::LocalFree(text);
  return result;
}

}  // namespace

std::string InstallationDacl() {
  win32::FolderSecurity security(win32::FolderAccess::Installation);
  return DaclText(security.Attributes());
}

std::string PrivateDacl() {
  win32::FolderSecurity security(win32::FolderAccess::Private);
  return DaclText(security.Attributes());
}

FolderCreationTrace::FolderCreationTrace() {
  win32::ObserveFolderCreation([this](const std::string& level, const SECURITY_ATTRIBUTES* security) {
    created_.push_back({level, DaclText(security)});
  });
}

FolderCreationTrace::~FolderCreationTrace() { win32::ObserveFolderCreation(nullptr); }

}  // namespace testing_support
