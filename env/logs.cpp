#include "env/logs.h"

#include <windows.h>
#include <aclapi.h>

#include <ctime>

#include "env/folders.h"
#include "env/log_header.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/security.h"

namespace env {
namespace {

std::string HeaderLine() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (const std::tm* t = std::localtime(&now)) local = *t;
  return FormatLogHeader(local) + "\n";
}

// The log's own list on an existing log (one an earlier version made with
// the folder's private list), by the same descriptor its creation gets.
void PutLogDescriptor(const std::string& path, win32::FolderSecurity& security) {
  PACL dacl = nullptr, sacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!::GetSecurityDescriptorDacl(security.Descriptor(), &present, &dacl, &defaulted)) return;
  SECURITY_INFORMATION information =
      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  if (win32::SystemHasIntegrityLabels() &&
      ::GetSecurityDescriptorSacl(security.Descriptor(), &present, &sacl, &defaulted) && sacl)
    information |= LABEL_SECURITY_INFORMATION | PROTECTED_SACL_SECURITY_INFORMATION;
  ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, information, nullptr,
                          nullptr, dacl, sacl);
}

}  // namespace

// Both logs are best-effort: a failed create or append is not reported and
// the run goes on. Without a log folder there are no logs.

void OpenCopyLog(RunEnvironment& environment, const std::string& folder) {
  if (folder.empty()) return;
  std::string path = folder + "webcopy.log";
  // The copy into the installation copies every line of this log: lines an
  // earlier run left must not reach this one. A read-only leftover is made
  // writable, and one that cannot be deleted is emptied. One that cannot be
  // emptied either (held open by another program) is not used at all: the
  // copy then fails and is reported, instead of copying another run's list.
  if (win32::PathExists(path)) {
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(path.c_str());
  }
  win32::FileHandle emptied(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (emptied || !win32::PathExists(path)) environment.SetCopyLogFile(path);
}

void OpenCopyLog(RunEnvironment& environment, FolderRule rule) {
  OpenCopyLog(environment, ChooseLogFolder(rule));
}

void OpenEventLog(RunEnvironment& environment, const std::string& folder, bool readable) {
  if (folder.empty()) return;
  const std::string path = folder + kEventLogName;
  environment.SetLogFile(path);
  // A log that only grew would fill the disk in the end; one older copy
  // keeps the last runs before the limit.
  if (auto size = win32::EntrySize(path); size && *size > kEventLogLimit)
    ::MoveFileExA(path.c_str(), (folder + kOlderEventLog).c_str(), MOVEFILE_REPLACE_EXISTING);
  win32::FolderSecurity security(win32::LogFileSddl(win32::SystemHasIntegrityLabels()));
  if (!win32::PathExists(path)) {
    win32::FileHandle created(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE,
                                            readable ? security.Attributes() : nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  } else if (readable && security.Built()) {
    PutLogDescriptor(path, security);
  }
  win32::AppendText(path, HeaderLine());
}

void OpenEventLog(RunEnvironment& environment, FolderRule rule) {
  OpenEventLog(environment, ChooseLogFolder(rule), false);
}

void AppendToEventLog(const std::string& folder, const std::string& caption,
                      const std::string& detail) {
  if (folder.empty()) return;
  win32::AppendText(folder + kEventLogName, HeaderLine() + caption + " : " + detail + "\n");
}

}  // namespace env
