#pragma once
// Files the run holds open without write or delete sharing between their
// check and their use, so that no other program can change one that has
// passed its check before it is read, nor a program or library between its
// choice and its start.
#include <map>
#include <mutex>
#include <string>

#include "win32/handles.h"

namespace win32 {

// Opens `path` for reading, shared for reading only: others may read it
// meanwhile, but not write, rename or delete it. Read access is what makes
// the share mode bind. An empty handle when it cannot be opened
// (GetLastError says why): a file being written by another program cannot
// be held, and must not be started either.
FileHandle HoldForUse(const std::string& path);

class HeldFiles {
 public:
  HeldFiles() = default;
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;

  // Opens `path` for reading, sharing it for reading only: from now on no
  // program can open it for writing, rename or delete it. False (with the
  // system's code in GetLastError) when it cannot be opened; a file held
  // under that path before is let go first either way.
  bool Hold(const std::string& path);

  // The held handle, handed over to the caller (who then keeps the file as
  // it was); invalid when the path is not held. Paths compare without
  // regard to case.
  FileHandle Take(const std::string& path);

  void Release(const std::string& path);
  void ReleaseAll();
  bool IsHeld(const std::string& path);

 private:
  std::mutex lock_;
  std::map<std::string, FileHandle> files_;
};

// The run's held downloads: filled by the download worker as each file
// passes its checks, emptied by the expansion as it reads them, and let go
// as a whole when the run ends (so that the clean-up can delete them).
HeldFiles& HeldDownloads();

// Lets go of every held download when it goes out of scope.
class HeldDownloadsScope {
 public:
  HeldDownloadsScope() = default;
  ~HeldDownloadsScope() { HeldDownloads().ReleaseAll(); }
  HeldDownloadsScope(const HeldDownloadsScope&) = delete;
  HeldDownloadsScope& operator=(const HeldDownloadsScope&) = delete;
};

}  // namespace win32
