#pragma once
// The installation folder of the schedule settings: its default, and the
// rules for a folder the user types.
#include <windows.h>

#include <string>
#include <vector>

namespace dialogs {

// The registry's InstallDir; when that is empty, the system's program files
// folder followed by "\Quorvex\Install".
std::string DefaultInstallFolder();

// True for a full path below the root of a drive ("C:\x") or of a network
// share ("\\server\share\x"). Drive roots, relative paths and texts of three
// characters or fewer are refused.
bool IsAcceptableInstallFolder(const std::string& folder);

// The folders to create, from the left, for a path that ends with "\":
// "C:\a\b\" gives "C:\a", "C:\a\b". The root of the drive or share is not
// among them.
std::vector<std::string> FolderLevels(const std::string& folder);

// Creates every missing level of the folder, one CreateDirectoryA per level;
// levels that exist are skipped. False when a level cannot be created, and
// for a folder longer than win32::kMaxFolderPath, of which nothing is made.
bool CreateFolderLevels(const std::string& folder, SECURITY_ATTRIBUTES* security = nullptr);

}  // namespace dialogs
