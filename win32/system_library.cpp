#include "win32/system_library.h"

#include "win32/code_page_text.h"
#include "win32/files.h"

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
  return ::LoadLibraryA(path.c_str());
}

}  // namespace win32
