#pragma once
// A program or library the client has decided to start or load is held open
// until the system has it: others may read it meanwhile, but not write,
// rename or delete it, so what starts is the file that was chosen.
#include <string>

#include "win32/handles.h"

namespace win32 {

// Opens `path` for reading, shared for reading only. An empty handle when it
// cannot be opened (GetLastError says why): a file being written by another
// program cannot be held, and must not be started either.
FileHandle HoldForUse(const std::string& path);

}  // namespace win32
