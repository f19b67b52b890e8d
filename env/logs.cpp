#include "env/logs.h"

#include <windows.h>

#include <ctime>

#include "env/folders.h"
#include "env/log_header.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace env {

// Both logs are best-effort: a failed create or append is not reported and
// the run goes on. Without a log folder there are no logs.

void OpenCopyLog(RunEnvironment& environment, FolderRule rule) {
  std::string folder = ChooseLogFolder(rule);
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

void OpenEventLog(RunEnvironment& environment, FolderRule rule) {
  std::string folder = ChooseLogFolder(rule);
  if (folder.empty()) return;
  std::string path = folder + "quorvex.log";
  environment.SetLogFile(path);
  if (!win32::PathExists(path)) win32::TouchFile(path, FILE_SHARE_WRITE);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (const std::tm* t = std::localtime(&now)) local = *t;
  win32::AppendText(path, FormatLogHeader(local) + "\n");
}

}  // namespace env
