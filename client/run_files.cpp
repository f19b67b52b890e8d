#include "client/run_files.h"

#include <windows.h>

#include "win32/files.h"
#include "win32/handles.h"

namespace client {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  win32::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
    if (read == 0) return bytes;
    bytes.append(buffer, read);
  }
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned long& error) {
  const std::string beside = path + ".new";
  // Neither a read-only file nor one left read-only beside it may refuse
  // the replacement (a catalogue marked so by hand would stop every run).
  for (const std::string& name : {path, beside})
    if (win32::PathExists(name)) ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  {
    win32::FileHandle file = win32::OpenFileRetrying(beside, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (!file) {
      error = ::GetLastError();
      return false;
    }
    DWORD written = 0;
    bool complete = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                &written, nullptr) &&
                    written == bytes.size();
    // The new bytes are on the disk before the name points at them.
    if (!complete || !::FlushFileBuffers(file.get())) {
      error = ::GetLastError();
      file.reset();
      ::DeleteFileA(beside.c_str());
      return false;
    }
  }
  // A scanner that looks at the old file, or at the one just written, holds
  // the name for a moment.
  if (!win32::MoveFileRetrying(beside, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
    ::DeleteFileA(beside.c_str());
    return false;
  }
  return true;
}

}  // namespace client
