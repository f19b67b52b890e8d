#pragma once
// Records every folder level the programs' code asks the system to create,
// with the access list it passes as SDDL text (empty: none, the folder then
// inherits its parent's). Wine keeps no access list on a folder, so this is
// where a test sees which folders get which. It stands in for the system's
// CreateDirectoryA in the test executable (ImportPatch): the folder is still
// made.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

struct CreatedFolder {
  std::string level;
  std::string dacl;  // "D:P(A;OICI;FA;;;SY)..." or empty
};

// The access list an installation folder is given, as the trace writes it.
std::string InstallationDacl();
// The access list of the work folder and the logs' folder.
std::string PrivateDacl();

class FolderCreationTrace {
 public:
  // `beforeEach` runs before each creation reaches the system: a test plays
  // another program there.
  explicit FolderCreationTrace(std::function<void(const std::string& level)> beforeEach = {});
  ~FolderCreationTrace();
  FolderCreationTrace(const FolderCreationTrace&) = delete;
  FolderCreationTrace& operator=(const FolderCreationTrace&) = delete;

  std::vector<CreatedFolder> Created() const;

 private:
  friend struct TraceRecorder;
  mutable std::mutex lock_;
  std::vector<CreatedFolder> created_;
  std::function<void(const std::string& level)> beforeEach_;
};

}  // namespace testing_support
