#pragma once
// Test support: a scratch folder of a test's own, removed with its contents.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ScratchFolder {
 public:
  // A fresh folder under the system temporary folder, unique to this process.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder itself without a trailing backslash, or a path inside it.
  std::string Path() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }

 private:
  std::string root_;
};

// Deletes a folder tree; missing paths are ignored.
void RemoveTree(const std::string& path);
// The names of what a folder holds, sorted; nothing when it cannot be listed.
std::optional<std::vector<std::string>> FolderNames(const std::string& folder);
// True when the folder exists and holds nothing.
bool IsEmptyFolder(const std::string& folder);

// Writes bytes to a file, creating or truncating it.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The installed layout of this build (build/dist) as a Windows path.
std::string DistFolder();
// A Unix path as Wine sees it (Z: drive).
std::string WinePath(const std::string& unixPath);

}  // namespace testing_support
