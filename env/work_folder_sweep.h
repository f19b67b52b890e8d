#pragma once
// Work folders that earlier runs left behind: a run that was killed, or
// whose clean-up could not finish, leaves its qvxN, and only a hundred
// numbers exist.
#include <windows.h>

#include <functional>
#include <string>

namespace env {

// How old a left-over work folder must be before a start removes it: older
// than any run, so that it cannot be the folder of one still going.
constexpr ULONGLONG kOldWorkFolderAge = 24ull * 60 * 60 * 10000000;  // one day, in 100 ns

// Removes every work folder qvx1 to qvx100 under `parent` (the DUVERUR
// folder) whose newest entry was written more than kOldWorkFolderAge before
// `now` and none of whose files is in use (an installer an earlier run
// started may still run from it). Returns the number of folders removed.
//
// The elevated client must never delete through a link, not even one put in
// between its look and its delete. So every folder is opened as itself (a
// link is opened as the link), checked to be a folder and no link, and held
// open without sharing for deletion from the listing until its deletion:
// nobody can rename it or put anything in its place meanwhile. Every entry
// is opened relative to its held folder and deleted through its own handle.
// A link is deleted as a link where the system opens it as one; where it
// would open what the link points to, the folder holding it is left whole.
// Nothing is removed when `parent` or the folder above it is a link.
// `afterListing` runs between the listing and the deletions (tests put
// another program's moves there).
int RemoveOldWorkFolders(const std::string& parent, const FILETIME& now,
                         const std::function<void()>& afterListing = {});

}  // namespace env
