#pragma once
// Points the system's common application data folder somewhere else for as
// long as the guard lives, through the machine's shell folder setting (what
// an administrator would change). On Windows 2000 and later the client keeps
// its logs and work folders below that folder; a test gives each client a
// place of its own. The setting is the machine's: tests that use the guard
// hold the "cadrelle_registry" lock, as every test that runs the client does.
#include <optional>
#include <string>

namespace testing_support {

class CommonDataFolderGuard {
 public:
  // No folder: the system's own setting, for a test of the real place.
  explicit CommonDataFolderGuard(const std::optional<std::string>& folder);
  ~CommonDataFolderGuard();
  CommonDataFolderGuard(const CommonDataFolderGuard&) = delete;
  CommonDataFolderGuard& operator=(const CommonDataFolderGuard&) = delete;
};

// The client's own folder below a common application data folder, without
// a final "\": where its logs and DUVERUR lie on Windows 2000 and later.
std::string PrivateFolderIn(const std::string& commonData);

}  // namespace testing_support
