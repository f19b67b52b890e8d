#pragma once
// The levels of the client's private folder (its folder below the common
// application data folder, and DUVERUR in it), made or taken once per start
// and held open until the start ends.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "win32/handles.h"
#include "win32/security.h"

namespace env {

// The owners only the elevated side can give a folder: Administrators,
// SYSTEM, and whoever owns the system's own Windows folder (TrustedInstaller
// from Vista on; a system whose files all report one owner names it here).
std::set<std::string> TrustedOwners();

struct PrivateLevel {
  bool ok = false;
  std::string path;  // without a final "\"
  // Open for as long as the start uses the level, shared for reading and
  // writing but not for deletion: nobody can rename it, or put a link in
  // its place, while the client works below it.
  win32::FileHandle held;
  // What the start should log once its log is open ("caption", "detail").
  std::vector<std::pair<std::string, std::string>> notes;
};

// Asks the system to make `level` (in its existing parent) with the private
// access list. A level this call made is the client's own. One that was
// there already is judged by its owner and list (JudgeExistingLevel with
// `trustedOwners`): taken, taken after its owner and list are put back, or
// renamed aside and made afresh. Fails when the private descriptor cannot be
// built, when the level cannot be made, or when what stands there cannot be
// moved aside.
PrivateLevel MakePrivateLevel(const std::string& level, const std::set<std::string>& trustedOwners);
// The same with the descriptor given (win32::FolderAccess::Private's above).
PrivateLevel MakePrivateLevel(const std::string& level, const std::set<std::string>& trustedOwners,
                              win32::FolderSecurity& security);

}  // namespace env
