#pragma once
// Work folders that earlier runs left behind: a run that was killed, or
// whose clean-up could not finish, leaves its qvxN, and only a hundred
// numbers exist.
#include <windows.h>

#include <string>

namespace env {

// How old a left-over work folder must be before a start removes it: older
// than any run, so that it cannot be the folder of one still going.
constexpr ULONGLONG kOldWorkFolderAge = 24ull * 60 * 60 * 10000000;  // one day, in 100 ns

// Removes every work folder qvx1 to qvx100 under `parent` (the DUVERUR
// folder) whose newest entry was written more than kOldWorkFolderAge before
// `now` and none of whose files is in use (an installer an earlier run
// started may still run from it). Links inside are removed, never followed;
// nothing is removed when `parent` or the folder above it is a link.
// Returns the number of folders removed.
int RemoveOldWorkFolders(const std::string& parent, const FILETIME& now);

}  // namespace env
