#include "env/logs.h"

#include <windows.h>

#include <ctime>

#include "env/folders.h"
#include "env/log_header.h"
#include "win32/files.h"

namespace env {

// Both logs are best-effort: a failed delete, create or append is not
// reported and the run goes on. Without a log folder there are no logs.

void OpenCopyLog(RunEnvironment& environment) {
  std::string folder = ChooseLogFolder();
  if (folder.empty()) return;
  std::string path = folder + "webcopy.log";
  environment.SetCopyLogFile(path);
  if (win32::PathExists(path)) ::DeleteFileA(path.c_str());
  win32::TouchFile(path, FILE_SHARE_WRITE);
}

void OpenEventLog(RunEnvironment& environment) {
  std::string folder = ChooseLogFolder();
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
