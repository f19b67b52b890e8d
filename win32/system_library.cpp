#include "win32/system_library.h"

#include "win32/code_page_text.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/system_folder_load.h"

namespace win32 {

std::string SystemLibraryPath(const std::string& name) {
  auto folder = TextFromPathBuffer(
      [](char* buffer, DWORD size) { return ::GetSystemDirectoryA(buffer, size); });
  if (!folder || folder->empty()) return {};
  if (folder->back() != '\\') *folder += '\\';
  return *folder + name;
}

HMODULE LoadSystemLibrary(const std::string& nameOrPath) {
  const bool isPath = FindChar(nameOrPath, kBackslash) != std::string::npos;
  const std::string path = isPath ? nameOrPath : SystemLibraryPath(nameOrPath);
  if (path.empty()) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryAtPath(path);
}

void LimitLibrarySearch() {
  // Windows 8 and later, and Vista and 7 with the update that brought it:
  // every search by name (ours, the system's own libraries', a plug-in's)
  // looks in the system folder alone.
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  using SetDirectory = BOOL(WINAPI*)(LPCSTR);
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  auto setDefault = GetEntryPoint<SetDefaultDirectories>(kernel, "SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // Elsewhere (XP SP1 on) at least the current folder leaves the search.
  auto setDirectory = GetEntryPoint<SetDirectory>(kernel, "SetDllDirectoryA");
  if (setDirectory) setDirectory("");
}

}  // namespace win32
