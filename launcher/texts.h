#pragma once
// Texts the launcher shows: from the resource library when it has them,
// else the launcher's own wording.
#include <windows.h>

#include <string>

namespace launcher {

// A string of the launcher's own table.
std::string OwnText(UINT id);

// String `libraryId` of the current resource module; the own string `ownId`
// when that is empty.
std::string LibraryText(UINT libraryId, UINT ownId);

}  // namespace launcher
