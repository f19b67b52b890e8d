#pragma once
// The module from which dialogs, strings, icons and clips are taken: the
// program itself until a resource library is made current.
#include <windows.h>

#include <string>

namespace win32 {

void SetResourceModule(HMODULE module);
HMODULE ResourceModule();

// A string of the current resource module; empty when it has none.
std::string LoadResString(UINT id);

// printf-style formatting into a std::string (8-bit texts throughout).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace win32
