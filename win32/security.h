#pragma once
// The access lists of the folders the elevated client makes. Folders made
// without one inherit their parent's, and under a drive's root or in a
// user's temporary folder that lets programs running without elevation
// change what the client will run, load or copy into Program Files.
#include <windows.h>

#include <string>

#include "win32/handles.h"

namespace win32 {

enum class FolderAccess {
  // The work folder and the run's logs: Administrators and SYSTEM, nobody
  // else, and the high integrity label where the system has labels.
  Private,
  // An installation folder, as Program Files: Administrators and SYSTEM
  // full control, Users read and run.
  Installation,
};

// The descriptor as SDDL text: a protected list (nothing inherited from the
// parent), inherited by every file and folder below. `withLabel` adds the
// mandatory label, which only Windows Vista and later understand. A private
// folder names its owner, Administrators: where an administrator's files
// belong to the administrator's own account (XP, the built-in
// Administrator, User Account Control off), another administrator or the
// account of the schedule still finds the folder its own.
std::string FolderSddl(FolderAccess access, bool withLabel);

// The event log's own descriptor: SYSTEM and Administrators full access,
// Users read (error boxes send users to it), nothing inherited from the
// private folder. Where the system has labels, its own label lets processes
// without elevation read it (the folder's label, inherited by files, would
// forbid that) but not write it.
std::string LogFileSddl(bool withLabel);

// What a level of the private folder that the elevated side owns, but whose
// list was changed, gets put back: owner, protected list, and the label
// where the system has labels (SetSecurityInfo's flags).
SECURITY_INFORMATION PutBackInformation(bool withLabel);

// Windows Vista and later: integrity labels exist.
bool SystemHasIntegrityLabels();

// A descriptor built for this system, with the attributes that carry it to
// CreateDirectoryA. Attributes() is null when the system could not build it
// (a system without access lists): an installation folder then gets what it
// would have; a private folder is not made at all (Built() says which).
class FolderSecurity {
 public:
  explicit FolderSecurity(FolderAccess access);
  // From a descriptor text (tests give one the system refuses).
  explicit FolderSecurity(const std::string& sddl);
  FolderSecurity(const FolderSecurity&) = delete;
  FolderSecurity& operator=(const FolderSecurity&) = delete;

  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }
  PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_.get(); }
  bool Built() const { return static_cast<bool>(descriptor_); }

 private:
  LocalMem descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

// Whether this process's token counts as a member of Administrators (an
// elevated token, or any administrator's where there is no User Account
// Control). A limited token's Administrators entry is for denying only and
// does not count.
bool IsAdministrator();

}  // namespace win32
