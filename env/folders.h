#pragma once
// The run's folders: the temporary base, the work folder, the log folder,
// and the creation of folder trees.
#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "env/private_levels.h"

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

// Under the private rule only an administrator's start makes or uses the
// private folder; any other start ends quietly: no folder, no log, no
// message. Windows XP starts the client at every user's logon (the Run
// entry): a user who is not an administrator could not update anyway, and a
// folder that user made below the common data folder would not be the
// client's.
bool EndsQuietly(FolderRule rule, bool administrator);

// The run's folders as one start decides them, once: where the logs go and
// where the work folders are made. Under the private rule the client's
// folder and DUVERUR are made or taken by MakePrivateLevel and held open
// until the record goes.
struct RunFolders {
  FolderRule rule = FolderRule::Temp;
  std::string logFolder;          // ending in "\"; empty: no logs
  std::string workFoldersParent;  // DUVERUR, without a final "\"; empty until taken
  PrivateLevel own, workFolders;  // the private rule's levels, held
  // What the start logs once its log is open: levels moved aside, refused.
  std::vector<std::pair<std::string, std::string>> notes;
};

// The log folder of `rule`: under the private rule the client's own folder
// below the common application data folder, made or taken (never a link,
// never one another account made). `trustedOwners` as for MakePrivateLevel.
RunFolders ChooseRunFolders(FolderRule rule = RunFolderRule(),
                            const std::set<std::string>& trustedOwners = TrustedOwners());

// DUVERUR in the folders' place (made or taken like the client's folder
// under the private rule; under the TMP rule made in the temporary base
// folder). False when there is none to use.
bool TakeWorkFoldersParent(RunFolders& folders,
                           const std::set<std::string>& trustedOwners = TrustedOwners());

// A newly created work folder in the taken DUVERUR, + "\qvx" + the first
// free number from 1 to 100, without a final "\"; false when none could be
// made or the name would be longer than win32::kMaxFolderPath.
bool MakeWorkFolder(const RunFolders& folders, std::string& folder);

// The same, each deciding afresh (for one-off uses and tests).

// The client's own folder, ending in "\"; empty when the system names no
// such folder or it cannot be made or taken.
std::string ChoosePrivateFolder();

// The folder for the logs and the merged catalogue, ending in "\": the
// private folder, or the temporary log folder where the TMP rule holds.
std::string ChooseLogFolder(FolderRule rule = RunFolderRule());

// The folder whose qvxN are the work folders (no final "\"): DUVERUR in
// the private folder or in the temporary base folder. Not created.
std::string WorkFoldersParent(FolderRule rule = RunFolderRule());

// ChooseRunFolders, TakeWorkFoldersParent and MakeWorkFolder in one.
bool MakeWorkFolder(std::string& folder, FolderRule rule = RunFolderRule());

}  // namespace env
