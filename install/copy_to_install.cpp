#include "install/copy_to_install.h"

#include <windows.h>

#include <fstream>

#include "catalogue/safe_path.h"
#include "env/settings_store.h"
#include "install/installation_check.h"
#include "resources/ids.h"
#include "win32/files.h"
#include "win32/resources.h"
#include "win32/security.h"

namespace install {

using transfer::ErrorCaption;

namespace {

// The catalogue's own line. versions.ini in the installation records what is
// installed, and the run replaces it in one step once every file is in place;
// copied here, the server's catalogue would stand there before the files it
// lists, and a run ended half-way would leave it claiming files that never
// arrived (the next run would then find nothing to repair).
bool IsCatalogueLine(const std::string& line) {
  return ::lstrcmpiA(line.c_str(), "versions.ini") == 0;
}

}  // namespace

bool CopyToInstallDir(const env::RunEnvironment& run, transfer::ErrorReport& report) {
  return CopyListedFiles(run, env::ReadSetting("InstallDir"), report);
}

bool CopyListedFiles(const env::RunEnvironment& run, const std::string& installDir,
                     transfer::ErrorReport& report, const env::FolderSecuritySource& lists) {
  if (installDir.empty()) {
    report.ReportSystemError(ErrorCaption(" CopyToInstallDir[InstallDir]"), ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!RequireInstallationPath(installDir, report, lists)) return false;
  // A folder made inside the installation gets Program Files' kind of list.
  win32::FolderSecurity security(win32::FolderAccess::Installation);
  std::ifstream log(run.CopyLogFile());
  if (!log) {
    report.ReportSystemError(ErrorCaption(" CopyToInstallDir[" + run.CopyLogFile() + "]"),
                             ERROR_FILE_NOT_FOUND);
    return false;
  }
  bool allCopied = true;
  // Told once at the end: a full disk fails every file after the first, and
  // a box for each would bury the user.
  std::string notCopied;
  std::string line;
  while (std::getline(log, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsCatalogueLine(line)) continue;
    if (!catalogue::IsSafeRelativePath(line)) {
      report.LogText(ErrorCaption(" CopyToInstallDir"), "unsafe path skipped: " + line);
      allCopied = false;
      continue;
    }
    const std::string target = installDir + "\\" + line;
    auto cut = line.find_last_of('\\');
    win32::CreateFolder(installDir + "\\" + line.substr(0, cut == std::string::npos ? 0 : cut),
                        {.levels = win32::FolderCreation::Levels::LastOnly,
                         .security = security.Attributes()});
    // CopyFile does not overwrite a read-only (or hidden) file: an installed
    // file so marked, by its installer or by hand, would fail every update.
    if (win32::PathExists(target)) ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::CopyFileA((run.WorkFolder() + line).c_str(), target.c_str(), FALSE)) {
      const std::string why = transfer::ErrorReport::SystemErrorText(::GetLastError());
      report.LogText(ErrorCaption(" CopyFile[" + target + "]"), why);
      notCopied += target + "\n" + why + "\n";
      allCopied = false;
    }
  }
  if (!notCopied.empty()) report.ShowText(ErrorCaption(" CopyFile"), notCopied);
  return allCopied;
}

}  // namespace install
