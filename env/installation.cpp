/*
 * Resolves the installation folder from the InstallDir setting, normalised to end with a
 * backslash.
 */
#include "env/installation.h"

#include "env/path_text.h"
#include "env/settings_store.h"

namespace env {

std::string InstallationFolderOf(const std::string& installDir,
                                 const std::string& runInstallFolder) {
  // Empty means nothing is installed yet, so the run's own folder is returned unchanged.
  if (installDir.empty()) return runInstallFolder;
  return AddTrailingBackslash(installDir);
}

std::string InstallationFolder(const RunEnvironment& run) {
  return InstallationFolderOf(ReadSetting("InstallDir"), run.InstallFolder());
}

}  // namespace env
