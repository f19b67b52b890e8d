#include "install/work_folder_guard.h"

#include "win32/code_page_text.h"

namespace install {

std::string CleanUpArgument(const std::string& workFolder) {
  // Measured on " " + folder: the last backslash of "C:\DUVERUR\" is at 11,
  // that of "C:\" at 3.
  std::string line = " " + workFolder;
  auto last = line.find_last_of('\\');
  if (last == std::string::npos || last <= 3) return {};
  return line.substr(1, last - 1);
}

bool IsOwnTemporaryFolder(const std::string& workFolder) {
  if (workFolder.empty()) return false;
  // Second bytes of double-byte characters are not letters to fold.
  std::string folder = win32::ToUpper(workFolder.substr(0, workFolder.size() - 1));
  return folder.find("DUVERUR") != std::string::npos;
}

bool IsCleanUpProgramFolder(const std::string& setupFolder, const std::string& workFolder,
                            const std::string& installationFolder) {
  if (setupFolder.empty()) return false;
  const std::string asked = win32::ToUpper(setupFolder);
  if (!workFolder.empty() && asked == win32::ToUpper(workFolder + "install\\")) return true;
  return !installationFolder.empty() &&
         asked == win32::ToUpper(installationFolder + "\\install\\");
}

}  // namespace install
