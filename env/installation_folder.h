#pragma once
// The check of an installation folder on this system: the owner and DACL of
// the folder and of every folder above it, read from the system and judged
// by env/folder_trust.h. Every place that accepts an installation folder,
// registers the schedule for the program in it or starts a program from it
// asks here first.
//
// A folder that fails is refused, never repaired: a new access list does not
// take back the handles opened under the old one (a user who could write
// there can keep a handle open for days and write through it after the
// change), a recursive change below the folder would follow the hard links
// and junctions that user left there, and a folder above that others control
// cannot be made safe from the folder at all (a user's profile, for one).
// Folders the client makes itself get the installation list as they are
// made (win32::FolderSecurity), when nobody else has had them yet.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "env/folder_trust.h"
#include "win32/handles.h"

namespace env {

// Where the levels of a path come from. The client reads the system's;
// tests pass descriptors of real systems that Wine cannot show (it keeps no
// access lists and reports one owner for every file).
class FolderSecuritySource {
 public:
  virtual ~FolderSecuritySource() = default;
  // One file or folder: whether it exists, is a link, and its owner and DACL.
  virtual LevelState Read(const std::string& path) const = 0;
  // The system's own folder, whose access list says who already controls
  // the system (see SystemEquivalents).
  virtual std::string SystemFolder() const = 0;
  // Whether the system knows OWNER RIGHTS (S-1-3-4), which takes an owner's
  // implicit rights away: Windows Vista and later.
  virtual bool OwnerRightsHonoured() const { return true; }
};

// Reads with GetNamedSecurityInfoA, without following a link at the level
// itself (a link is refused before its list is read).
const FolderSecuritySource& SystemFolderSecurity();

// The path (a folder, with or without a final "\", or a file) and every
// folder above it up to the root of its drive or share, from the path
// itself upwards. Empty for a path without a root.
std::vector<std::string> PathLevels(const std::string& path);

// The whole decision for one path: its levels read from `source` and
// judged, with the principals that can change the system folder counted as
// trusted.
FolderVerdict CheckInstallationPath(const std::string& path,
                                    const FolderSecuritySource& source = SystemFolderSecurity());

// True when `path` lies inside `folder` (or is it), compared without regard
// to case on whole names. An empty folder contains nothing.
bool IsInsideFolder(const std::string& path, const std::string& folder);

}  // namespace env
