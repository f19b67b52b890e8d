#include "dialogs/install_folder.h"

#include <windows.h>

#include "env/path_text.h"
#include "env/settings_store.h"
#include "win32/code_page_text.h"
#include "win32/files.h"

namespace dialogs {

namespace {
using win32::FindChar;
using win32::kBackslash;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the root part: "C:\" is 3, "\\server\share\" its full length;
// 0 when the path has no root.
size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 3;
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    size_t server = FindChar(path, kBackslash, 2);
    if (server == std::string::npos || server == 2) return 0;
    size_t share = FindChar(path, kBackslash, server + 1);
    if (share == std::string::npos || share == server + 1) return 0;
    return share + 1;
  }
  return 0;
}
}  // namespace

std::string DefaultInstallFolder() {
  std::string folder = env::ReadSetting("InstallDir");
  if (!folder.empty()) return folder;
  return env::ReadTextValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                            HKEY_LOCAL_MACHINE) +
         "\\Quorvex\\Install";
}

bool IsAcceptableInstallFolder(const std::string& folder) {
  if (folder.size() <= 3) return false;
  size_t root = RootLength(folder);
  if (root == 0 || folder.size() <= root) return false;
  // A "|" that is the second byte of a double-byte character is no "|".
  return FindChar(folder, "/*?\"<>|") == std::string::npos &&
         FindChar(folder, ":", 2) == std::string::npos;
}

std::vector<std::string> FolderLevels(const std::string& folder) {
  if (RootLength(folder) == 0) return {};
  return win32::FolderLevels(folder);
}

bool CreateFolderLevels(const std::string& folder, SECURITY_ATTRIBUTES* security) {
  std::string path = folder.empty() ? std::string("\\") : env::AddTrailingBackslash(folder);
  // Only a rooted folder is created: a relative one would land in whatever
  // the current folder happens to be.
  if (RootLength(path) == 0) return win32::FitsFolderLimit(path) && win32::IsFolder(path);
  return win32::CreateFolder(path, {.failureCounts = true, .keepFolderLimit = true, .security = security})
             .ok &&
         win32::IsFolder(path);
}

}  // namespace dialogs
