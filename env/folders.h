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
// folder's TEMP. The place of the run's folders on Windows 95/98 and NT 4.0.
std::string ChooseTempFolder();

// The log folder of the same rule, ending in "\". It is not created. Empty
// only when not even the Windows folder can be read.
std::string ChooseTempLogFolder();

// On Windows 2000 and later the run's folders do not follow TMP: the user's
// temporary folder is open to every program the user runs, elevated or
// not. They live in a folder of the client's own below the common
// application data folder, which only administrators and the system can
// change.
enum class FolderRule { Temp, Private };
// Private on Windows 2000 and later, by the system identity of the registry
// (as for the other differences between the families).
FolderRule RunFolderRule();

// The client's own folder below the common application data folder, ending
// in "\": made by the client with the private access list when missing,
// never used when it is a link. Empty when the system names no such folder
// or it cannot be made.
std::string ChoosePrivateFolder();

// The folder for the logs and the merged catalogue, ending in "\": the
// private folder, or the temporary log folder where the TMP rule holds.
std::string ChooseLogFolder(FolderRule rule = RunFolderRule());

// The folder whose qvxN are the work folders (no final "\"): DUVERUR in
// the private folder or in the temporary base folder. Not created.
std::string WorkFoldersParent(FolderRule rule = RunFolderRule());

// A newly created work folder, WorkFoldersParent() + "\qvx" + the first free
// number from 1 to 100, without a final "\"; false when none could be made,
// when the name would be longer than win32::kMaxFolderPath, or when a level
// the client relies on is a link.
bool MakeWorkFolder(std::string& folder, FolderRule rule = RunFolderRule());

}  // namespace env
