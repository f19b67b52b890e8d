#pragma once
// Loading a library by its full path so that its own dependencies are not
// looked for in the program's folder either. Header-only: the import slots
// (system_imports.cpp) are linked into programs that lack the rest of win32.
#include <windows.h>

#include <string>

namespace win32 {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// True where LoadLibraryEx takes the LOAD_LIBRARY_SEARCH_ flags: Windows 8
// and later, and Vista and 7 with the update that brought
// SetDefaultDllDirectories.
inline bool HasLibrarySearchFlags() {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  return kernel && ::GetProcAddress(kernel, "SetDefaultDllDirectories") != nullptr;
}

// Loads the library at `path` (a full path). Its dependencies come from the
// system folder where the system can say so; elsewhere their search starts
// in the library's own folder instead of the program's.
inline HMODULE LoadLibraryAtPath(const std::string& path) {
  const DWORD flags =
      HasLibrarySearchFlags() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
  return ::LoadLibraryExA(path.c_str(), nullptr, flags);
}

// The system folder's library `name` ("wininet.dll"), loaded as above; null
// when the system folder cannot be read.
inline HMODULE LoadFromSystemFolder(const char* name) {
  char folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::string path(folder, length);
  if (path.back() != '\\') path += '\\';
  return LoadLibraryAtPath(path + name);
}

}  // namespace win32
