#include "win32/held_file.h"

#include "win32/files.h"

namespace win32 {

FileHandle HoldForUse(const std::string& path) {
  if (path.empty() || !FitsPathBuffer(path)) {
    ::SetLastError(path.empty() ? ERROR_INVALID_NAME : ERROR_FILENAME_EXCED_RANGE);
    return FileHandle();
  }
  // Read access is what makes the share mode bind: a handle with attribute
  // access only would not keep writers out.
  return FileHandle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace win32
