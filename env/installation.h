#pragma once
// The installation a run updates. The run copies into the folder of the
// registry's InstallDir and records its catalogue there, whichever copy of
// the client runs and from wherever: a start with "/U" from the medium, or a
// copy of the client kept outside InstallDir. What
// the run measures itself against (the installed catalogue behind the change
// check, the selection and the rollback floor, the installed copies laid into
// the work folder, the sections of the other sets) must be that same
// folder's, or a catalogue beside another copy of the client would decide
// what the installation gets.
#include <string>

#include "env/run_environment.h"

namespace env {

// `installDir` (InstallDir as read) with a final "\", or, when it is empty
// (nothing installed yet), the run's install folder. No system calls.
std::string InstallationFolderOf(const std::string& installDir, const std::string& runInstallFolder);

// The same with InstallDir read from the settings now.
std::string InstallationFolder(const RunEnvironment& run);

// The installed catalogue: versions.ini in that folder.
inline constexpr const char* kInstalledCatalogueName = "versions.ini";
inline std::string InstalledCatalogueIn(const std::string& installationFolder) {
  return installationFolder + kInstalledCatalogueName;
}

}  // namespace env
