#pragma once
// The system's libraries by their full path in the system folder. Our
// programs run elevated, and a library asked for by its name alone is looked
// for first in the program's own folder, where anything may have been put.
#include <windows.h>

#include <string>

namespace win32 {

// "C:\WINDOWS\system32\" + name; empty when the system folder cannot be read.
std::string SystemLibraryPath(const std::string& name);

// A name alone ("netapi32.dll") is loaded from the system folder; a path
// (holding "\") as it is: a test names its stand-in that way. The library's
// own dependencies are not looked for in the program's folder either
// (LoadLibraryAtPath).
HMODULE LoadSystemLibrary(const std::string& nameOrPath);

// The programs' first step: where the system allows it, libraries asked for
// by name come from the system folder alone (SetDefaultDllDirectories);
// elsewhere the current folder at least is taken out of the search.
void LimitLibrarySearch();

}  // namespace win32
