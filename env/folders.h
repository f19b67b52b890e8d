#pragma once
// The run's folders: the temporary base, the work folder, the log folder,
// and the creation of folder trees.
#include <windows.h>

#include <string>

namespace env {

struct FolderTree {
  std::string path;  // normalised, ending in "\"
  bool failed = false;
};

// Creates every missing folder along an absolute path: a drive path, a
// network path (\\server\share\...) or a drive-less path, which is placed on
// the drive of the Windows folder. A folder that cannot be created is not a
// failure; a file standing where a folder should be is.
FolderTree MakeFolderTree(const std::string& path, SECURITY_ATTRIBUTES* security = nullptr);

// True when the path is an existing folder or could be created.
bool EnsureFolder(const std::string& path);

// The temporary base folder for work folders, made sure to exist: TMP, then
// TEMP (upper case, unless equal to the current folder), else the Windows
// folder's TEMP.
std::string ChooseTempFolder();

// The folder for the logs and the merged catalogue, ending in "\". It is not
// created. Empty only when not even the Windows folder can be read.
std::string ChooseLogFolder();

// A newly created work folder, base + "DUVERUR\qvx" + the first free number
// from 1 to 100, without a final "\"; false when none could be made, or when
// the name would be longer than win32::kMaxFolderPath.
bool MakeWorkFolder(std::string& folder);

}  // namespace env
