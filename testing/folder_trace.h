#pragma once
// Records every folder level the programs' code asks the system to create,
// with the access list it passes as SDDL text (empty: none, the folder then
// inherits its parent's). Wine keeps no access list on a folder, so this is
// where a test sees which folders get which.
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
  FolderCreationTrace();
  ~FolderCreationTrace();
  FolderCreationTrace(const FolderCreationTrace&) = delete;
  FolderCreationTrace& operator=(const FolderCreationTrace&) = delete;

  const std::vector<CreatedFolder>& Created() const { return created_; }

 private:
  std::vector<CreatedFolder> created_;
};

}  // namespace testing_support
