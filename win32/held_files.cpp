/*
 * Keeps files open for reading with read-only sharing, so no other program can write, rename or
 * delete them while they are held. HoldForUse opens one file directly. HeldFiles keeps its handles
 * in a map keyed by the upper-cased path and guarded by one mutex, so that Hold, Take, Release and
 * IsHeld agree on one entry per path whatever its case. HeldDownloads hands out the single shared
 * instance.
 */
#include "win32/held_files.h"

#include "win32/code_page_text.h"
#include "win32/files.h"

namespace win32 {

namespace {
// Upper-casing makes "C:\A.exe" and "c:\a.EXE" the same key.
std::string Key(const std::string& path) { return ToUpper(path); }

constexpr DWORD kHoldAccess = GENERIC_READ;
constexpr DWORD kHoldSharing = FILE_SHARE_READ;
}  // namespace

FileHandle HoldForUse(const std::string& path) {
  // The error is set here, with no system call made, so that callers reading GetLastError still
  // find a reason.
  if (path.empty() || !FitsPathBuffer(path)) {
    ::SetLastError(path.empty() ? ERROR_INVALID_NAME : ERROR_FILENAME_EXCED_RANGE);
    return FileHandle();
  }
  return FileHandle(::CreateFileA(path.c_str(), kHoldAccess, kHoldSharing, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool HeldFiles::Hold(const std::string& path) {
  // Letting go first means a failed reopen leaves the path unheld rather than still held by the
  // old handle.
  Release(path);
  // The download was just closed by its writer: a scanner may look at it.
  FileHandle file = OpenFileRetrying(path, kHoldAccess, kHoldSharing, OPEN_EXISTING);
  if (!file) return false;
  // The lock is taken only after the open, so a retrying open does not block other callers.
  std::lock_guard<std::mutex> guard(lock_);
  // If another thread held this path in between, the assignment closes that thread's handle.
  files_[Key(path)] = std::move(file);
  return true;
}

FileHandle HeldFiles::Take(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = files_.find(Key(path));
  if (found == files_.end()) return FileHandle();
  FileHandle file = std::move(found->second);
  files_.erase(found);
  return file;
}

// The taken handle closes at once; an unheld path does nothing.
void HeldFiles::Release(const std::string& path) { Take(path).reset(); }

void HeldFiles::ReleaseAll() {
  std::map<std::string, FileHandle> files;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The handles close when `files` is destroyed, after the lock has been released.
    files.swap(files_);
  }
}

bool HeldFiles::IsHeld(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return files_.count(Key(path)) != 0;
}

HeldFiles& HeldDownloads() {
  static HeldFiles files;
  return files;
}

}  // namespace win32
