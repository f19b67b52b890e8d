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
  std::vector<std::string> levels;
  size_t root = RootLength(folder);
  if (root == 0) return levels;
  size_t previous = root - 1;  // the root ends with its "\"
  for (size_t at = FindChar(folder, kBackslash, root); at != std::string::npos;
       previous = at, at = FindChar(folder, kBackslash, at + 1)) {
    if (at == previous + 1) continue;  // "\\" inside: nothing between
    levels.push_back(folder.substr(0, at));
  }
  return levels;
}

bool CreateFolderLevels(const std::string& folder) {
  std::string path = folder.empty() ? std::string("\\") : env::AddTrailingBackslash(folder);
  if (!win32::FitsFolderLimit(path)) return false;
  for (const std::string& level : FolderLevels(path)) {
    if (win32::IsFolder(level)) continue;
    if (!::CreateDirectoryA(level.c_str(), nullptr)) return false;
  }
  return win32::IsFolder(path);
}

}  // namespace dialogs
